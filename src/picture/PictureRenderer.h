#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "deep/DeepPicture.h"

#include "engine/Coloring.h"
#include "engine/DeepRender.h"
#include "engine/ReferencePicture.h"
#include "picture/PictureParams.h"

namespace veltrin::picture {

// Where the rows of a picture go, in order. Rows come in bands of whole rows,
// 3 bytes a pixel, rows packed with no padding.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Blue, green, red instead of red, green, blue.
    virtual bool Bgr() const { return false; }
    // Rows from the bottom row up instead of from the top down.
    virtual bool BottomUp() const { return false; }
    // count rows of the band whose top row is picture row `row` (0 = top),
    // in the sink's order (a bottom-up sink gets the band's lowest row
    // first). False stops the picture.
    virtual bool Rows(int row, int count, const std::uint8_t* pixels) = 0;
};

struct RenderOptions {
    int threads = 0;                           // 0: every core
    const std::atomic<bool>* cancel = nullptr;  // set from any thread to stop
    // Rows handed to the sink so far; called on the sink's thread.
    std::function<void(long long rowsDone)> progress;
    // A deep picture: the deep engine draws this job (of the picture's width
    // and height, made by DeepJobOf) instead of p's double view, with p's
    // colouring. Its reference orbit and table are prepared first on the
    // calling thread, cancelled by `cancel` like the rows; a job the engine
    // refuses (DeepSupported) renders as Refused.
    std::optional<DeepJob> deep;
    // While the reference and table are prepared: the stage and its fraction.
    std::function<void(DeepStage, double)> deepProgress;
    // Where the deep job's reference is looked for first, and kept; none:
    // computed for this picture alone.
    deep::ReferenceCache* references = nullptr;
};

// How a picture's render ended. Whatever the work throws ends it as
// OutOfMemory (std::bad_alloc) or Failed, never past the caller.
enum class RenderOutcome { Done, Cancelled, SinkFailed, Refused, OutOfMemory, Failed };

// The reason of an outcome that is a refusal or a failure of the drawing
// (Refused, OutOfMemory, Failed), from the text catalogue; nullptr for the
// others (a sink's failure has its own reason).
const char* OutcomeText(RenderOutcome outcome);
// The same outcome for a deep view's preparation.
RenderOutcome OutcomeOf(DeepOutcome outcome);

// The view of p as it is drawn at its size (engine/Location.h's Resolve: a
// location that doubles resolve becomes its double view, a double view
// finer than doubles resolve becomes its exact location), and the deep job
// in o when it is deep, counted without bilinear steps when p.exact.
void ResolveDeep(PictureParams& p, RenderOptions& o);

// Renders p (which must pass Validate) and hands it to the sink row band by
// row band, in order. Counts come from the window's row kernels and colours
// from its colouring, with the window's mapping, on every row and column
// (the window leaves row 0 and column 0 black; here they are computed too).
// Bands are computed ahead on all cores while the sink takes earlier ones;
// the memory used does not depend on the height.
RenderOutcome RenderPicture(const PictureParams& p, RowSink& sink, const RenderOptions& options = {});

// A picture ready to be drawn: its deep engine prepared (for a deep job),
// and its automatic density and depth settled from its own counts, so that
// the parameters can be written before the first row.
// The counts (and magnitudes and distances) the automatic settings were
// taken from, kept so that the picture is coloured from them instead of
// counted twice.
struct KeptChannels {
    std::vector<std::int32_t> counts;
    std::vector<double> magnitudes, distances;
};

struct PreparedPicture {
    PictureParams params;  // autoDensity and autoDepth resolved and cleared
    std::shared_ptr<const DeepPicture> deep;
    std::shared_ptr<const KeptChannels> kept;  // null: counted as it is drawn
    bool ok = false;  // false: see outcome
    // Done when ok; else Cancelled, Refused (a deep job the engine does not
    // draw), OutOfMemory or Failed.
    RenderOutcome outcome = RenderOutcome::Cancelled;
};
PreparedPicture PreparePicture(const PictureParams& p, const RenderOptions& options = {});
RenderOutcome RenderPrepared(const PreparedPicture& prepared, RowSink& sink, const RenderOptions& options = {});

// The picture's own automatic settings: over every pair of horizontally or
// vertically adjacent escaped pixels the median step of the transfer's value
// gives the density, and the 5th percentile of min(DE, 1) the depth. Counts
// at the pixels' points (the first sample's grid is not used).
struct AutoSettings {
    double density = kDefaultDensity;
    double depth = kMinDepth;
};
// Only what p asks for (Auto density in Smooth Colors, Auto depth in
// distance mode) is computed; the other keeps its default. With `keep`, the
// channels of every pixel go there too.
AutoSettings SettleAuto(const PictureParams& p, const DeepPicture* deep, const RenderOptions& options = {},
                        KeptChannels* keep = nullptr);
// Pictures of at most this many pixels keep what their automatic settings
// were taken from (20 bytes a pixel).
constexpr long long kKeptPixels = 1 << 23;

// The position of sample i of n along an axis, in pixels from the pixel's
// point: (i + 1/2) / n - 1/2.
inline double SampleShift(int i, int n) { return (i + 0.5) / n - 0.5; }

// The palettes a picture is coloured with: the ramp of True Colors, and the
// picture's palette.
Palettes PalettesOf(const PictureParams& p);

// The picture straight from the definition, every row and column, for
// checking an export against.
PackedPicture ReferenceExport(const PictureParams& p, std::uint64_t* iterations = nullptr);

}  // namespace veltrin::picture
