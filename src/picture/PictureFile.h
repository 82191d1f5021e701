#pragma once

#include <optional>
#include <string>

#include "picture/PictureParams.h"
#include "picture/PictureRenderer.h"

namespace veltrin::picture {

enum class PictureFormat { Png, Bmp };

// By the file name's extension, in any case: .png, or .bmp / .dib.
std::optional<PictureFormat> FormatOfPath(const std::string& path);

// The PNG text chunks: the program that wrote the picture, and its
// parameters in the form of ToText.
inline constexpr const char* kSoftwareKey = "Software";
inline constexpr const char* kParamsKey = "Veltrin parameters";

// zlib level of the PNG stream. The encoder takes the rows on one core while
// all the others compute, so it must keep ahead of them: on the 3840 x 2160
// seahorse view level 1 encodes in 0.13 s (3.5 MB), level 3 in 0.19 s
// (3.3 MB), level 6 in 0.42 s (3.0 MB), about as long as computing it.
constexpr int kDefaultPngLevel = 1;

struct ExportResult {
    RenderOutcome outcome = RenderOutcome::Done;
    // Why the file could not be written, or the picture drawn (OutcomeText);
    // empty when cancelled.
    std::string error;
    // The parameters drawn, their automatic density and depth settled.
    std::optional<PictureParams> drawn;
    bool Ok() const { return outcome == RenderOutcome::Done; }
};

// Renders p into the file, streamed band by band; nothing is left at the
// path unless the whole picture was written (an existing file stays as it
// was). A BMP is refused when its size would not fit its 32-bit fields.
ExportResult ExportPicture(const PictureParams& p, const std::string& path, PictureFormat format,
                           const RenderOptions& options = {}, int pngLevel = kDefaultPngLevel);

// The file of frame i of an animation: the name with the frame number
// before its extension, two digits at least ("Julia.png", 3 -> "Julia03.png"),
// as the animation of the window numbers its frames.
// Frame i's number as the file names carry it: 01 .. 09, then 10, 11, ...
std::string FrameNumber(long long i);
std::string FrameName(const std::string& path, long long i);

}  // namespace veltrin::picture
