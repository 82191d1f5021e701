#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "deep/Channels.h"
#include "deep/Place.h"
#include "deep/Reference.h"

namespace veltrin {
namespace deep {
class BlaTable;
}

// A deep view to draw, as the engine's view keeps it: the centre and radius
// are decimal text (a dot, any exponent; the radius is half the picture's
// height), read at the precision the picture needs. Pixel (col, row) lies at
//   s = RN53(2 r / (height - 1)), sx = RN53(aspect s),
//   centre + (RN53((col - (width - 1) / 2) sx), RN53((row - (height - 1) / 2) s)),
// RN53 rounding once to 53 significant bits with any exponent; row 0 is on
// the centre - r side.
struct DeepJob {
    bool julia = false;
    // Of a Mandelbrot job the constant's texts are empty.
    Location location;
    double cx = 0, cy = 0;  // the constant's doubles; the texts, when given, are what is drawn
    std::int32_t limit = 0;  // 1 .. 2,147,483,647
    int width = 0, height = 0;
    // No bilinear steps: every iteration is taken one by one.
    bool exact = false;
    // Pixels beyond the grid its points may lie (antialiasing samples): the
    // table is built for them too, so that they take its steps.
    double margin = 0;

    bool operator==(const DeepJob&) const = default;
};

// The deepest radius the engine draws is 10^kDeepestRadiusExponent; a
// deeper one (and one it cannot read) is refused by DeepSupported.
inline constexpr int kDeepestRadiusExponent = -10000;
// Whether the engine draws a view of this radius text: a positive number of
// at least 1e-10000.
bool DeepSupported(const std::string& radius);

struct DeepStats {
    std::int64_t referenceIterations = 0;  // all reference orbits together
    std::int64_t tableEntries = 0;         // bilinear steps held
    double referenceSeconds = 0, tableSeconds = 0;
};

// The reference a job needs: its kind, centre, constant, the precision of
// its spacing, its limit and its radius.
deep::ReferenceSpec ReferenceSpecOf(const DeepJob& job);

// The grid of one deep view over its reference and table: maps the pixels
// and counts them with CountPoints. Thread-safe: rows may be counted on
// every core at once.
class DeepPicture {
public:
    virtual ~DeepPicture() = default;
    // Counts of pixels colBegin .. colEnd - 1 of `row` into counts[0 ..],
    // each equal to the kernels' loop of the pixel's point computed exactly;
    // with magnitudes, x^2 + y^2 of each escaped orbit's final z (entries of
    // pixels at the limit are unspecified). With steps, adds the steps taken
    // (iterations and bilinear steps) to *steps. With cancel, looks at it
    // every 65536 steps and returns at once when it is set, the row's counts
    // then unspecified.
    virtual void CountRow(int row, int colBegin, int colEnd, std::int32_t* counts, double* magnitudes,
                          std::int64_t* steps = nullptr, const std::atomic<bool>* cancel = nullptr) const = 0;
    // The same into any channels, channel entries from index 0.
    virtual void CountRow(int row, int colBegin, int colEnd, const deep::Channels& out, std::int64_t* steps = nullptr,
                          const std::atomic<bool>* cancel = nullptr) const = 0;
    virtual const DeepJob& Job() const = 0;
    virtual const deep::Reference& Ref() const = 0;
    // Null for an exact job.
    virtual const deep::BlaTable* Table() const = 0;
    virtual DeepStats Stats() const = 0;
};

// Computes the reference orbit(s) in arbitrary precision (or takes one that
// serves the view from the cache, keeping a new one there) and the table, on
// the calling thread. Returns nullptr when cancel was set (it
// is looked at often enough to stop within a few milliseconds) or when the
// job is not one the engine draws (DeepSupported, a limit below 1, fewer
// than 2 x 2 pixels). progress(stage, fraction 0 .. 1) is called from the
// calling thread every few milliseconds.
std::unique_ptr<const DeepPicture> PrepareDeep(const DeepJob& job, const std::atomic<bool>& cancel,
                                               const std::function<void(DeepStage, double)>& progress = {},
                                               deep::ReferenceCache* cache = nullptr);

}  // namespace veltrin
