#pragma once

// Frames of a dive, reprojected from its strips: every sample of a frame
// pixel is read from the strips at its radius and angle, bilinearly in
// linear light (across strip boundaries too), the samples averaged in
// linear light and the pixel written in sRGB. Only the strips that cover
// the frame are held, so memory does not grow with the dive's length.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Coloring.h"
#include "video/HugePages.h"
#include "video/Plan.h"
#include "video/Strip.h"

namespace veltrin::video {

// The dive's one colouring: every texel is coloured once, as if counted
// under the target's limit (a texel that reached its strip's limit is inside).
struct DiveColouring {
    Palettes palettes = Palettes::With(std::nullopt);
    ColorMode mode = ColorMode::SmoothColors;
    // Smooth Colors' density and transfer, and the distance shading (its
    // depth and shade) over them: each sample's brightness from the
    // interpolated estimate in the frame's own pixels.
    SmoothStyle style;
};

// The colouring as the plan's frame part records it: the mode, and for
// Smooth Colors ":density:transfer", for distance shading
// "distance:density:transfer:depth:shade" (numbers in their shortest exact text, the
// automatic ones already resolved). What cannot be read keeps the default.
std::string ColouringText(const DiveColouring& c);
DiveColouring ColouringFromText(const std::string& text);

// Strip j of the work folder, coloured: U x V texels, row v = 0 first.
struct ColouredStrip {
    int columns = 0, rows = 0;
    // The palette's sRGB bytes, R | G << 8 | B << 16: a third of the bytes of
    // linear-light floats, so three times the texels per cache line; a fetch
    // turns them into linear light by a table of 256 (the same floats).
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> rgb;
    // Distance shading: the estimate in texel units (0 inside), and rgb the
    // shade's mix before the brightness.
    std::vector<float, HugePageAllocator<float>> de;
};

// The frames of the plan of a work folder.
class FrameAssembler {
public:
    FrameAssembler(Plan plan, std::string dir, std::string planHash, DiveColouring colouring, int threads = 0);

    int Width() const { return plan_.strip.width; }
    int Height() const { return plan_.strip.height; }
    std::int64_t Frames() const { return plan_.frame.frames; }

    // Frame k (0-based) as W x H x 3 bytes of sRGB, row 0 on the centre - r
    // side. False with the reason in error when a strip cannot be read.
    bool Assemble(std::int64_t k, std::vector<std::uint8_t>& rgb, std::string& error);

    // Frame k's colour in linear light at pixel position (x, y), fractional
    // (one sample, no averaging).
    bool SampleLinear(std::int64_t k, double x, double y, double* rgb, std::string& error);

    // The strips frame k reads: first..last inclusive.
    std::pair<int, int> StripsOf(std::int64_t k) const;

    // How many strips are held now (for the memory bound).
    std::size_t Held() const { return held_.size(); }
    // The bytes held for frames now: the coloured strips, the strips being
    // read (their counts too), the samples' geometry; and the most so far.
    std::size_t HeldBytes() const;
    std::size_t PeakBytes() const { return peak_; }

    FrameAssembler(const FrameAssembler&) = delete;
    FrameAssembler& operator=(const FrameAssembler&) = delete;

private:
    // Strip j read and coloured, or why it could not be.
    struct Loaded {
        std::shared_ptr<const ColouredStrip> strip;
        std::string error;
    };
    Loaded Load(int j) const;
    // Starts reading strip j unless it is held or on its way.
    void Ask(int j);
    static constexpr int kReadTogether = 4;
    double Log2Radius(std::int64_t k) const;
    bool Prepare(std::int64_t k, std::string& error);
    int Samples() const;
    // Where a sample at offset (px, py) pixels from the centre lies in every
    // frame: V/2 log2(px^2 + py^2), its column and the fraction to the next.
    struct Geometry {
        double log2Rows;
        std::int32_t u0;
        float fu;
    };
    Geometry GeometryOf(double px, double py) const;
    // The samples of pixels [x0, x1) x [y0, y1), row by row, a pixel's together.
    void GeometryTile(int x0, int y0, int x1, int y1, Geometry* out) const;
    // Adds the bilinear colour of the sample at q in this frame.
    template <bool kDistance>
    void Blend(const Geometry& q, double* acc) const;
    // Pixels [x0, x1) x [y0, y1) of the frame from their samples' geometry q.
    template <bool kDistance>
    void Tile(int x0, int y0, int x1, int y1, const Geometry* q, std::uint8_t* rgb) const;
    static constexpr int kTile = 16;
    void SampleAt(double px, double py, double* acc) const;
    static constexpr std::size_t kMaxGeometryBytes = std::size_t{600} << 20;
    std::vector<Geometry, HugePageAllocator<Geometry>> geometry_;

    Plan plan_;
    std::string dir_, hash_;
    DiveColouring colouring_;
    int threads_;
    const float* linear_;  // sRGB byte to linear light
    std::map<int, std::shared_ptr<const ColouredStrip>> held_;
    std::map<int, std::future<Loaded>> coming_;  // strips being read ahead
    std::size_t peak_ = 0;
    void Account() { peak_ = std::max(peak_, HeldBytes()); }
    // The frame being made: its strips and its row index g = base - V/2 log2 |d|^2.
    std::vector<const ColouredStrip*> strips_;
    int first_ = 0;
    long lo_ = 0, hi_ = 0;
    double base_ = 0;
    std::vector<const std::uint32_t*> rows_;  // row g of the strips at rows_[g - lo_]
    std::vector<const float*> deRows_;  // the same of the estimates (distance shading)
};

// Colours a strip's channels by the colouring under the target's limit.
ColouredStrip ColourStrip(const StripChannels& channels, const DiveColouring& colouring, std::int32_t limit);

// sRGB <-> linear light, per channel in [0, 1].
double SrgbToLinear(double c);
std::uint8_t LinearToSrgb8(double linear);

}  // namespace veltrin::video
