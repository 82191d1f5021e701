#pragma once

// Reference orbits in arbitrary precision, computed once and shared by every
// view and strip of the same centre.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "deep/FloatExp.h"

namespace veltrin {
enum class DeepStage { Reference, Table, Pixels };
}  // namespace veltrin

namespace veltrin::deep {

// What one picture's orbits, their lane copy and its table may hold
// together. The orbits with their lane copy take at most half of it once
// computed (while an orbit grows by doubling, its old and new arrays
// together stay within the whole); the table takes what they leave.
inline constexpr std::int64_t kPictureBytes = std::int64_t{1} << 30;
// What the cache of references holds at most, all its references together.
inline constexpr std::int64_t kCacheBytes = std::int64_t{1} << 30;

// What a view asks of a reference. A reference serves a view when the kind,
// the centre text and the constant are equal and it has at least the view's
// precision and limit and at most its stop radius.
struct ReferenceSpec {
    bool julia = false;
    std::string re, im;  // the centre as written
    // The Julia constant as written; empty: the doubles cx, cy exactly.
    std::string cre, cim;
    double cx = 0, cy = 0;
    std::int64_t bits = 64;     // P, from the view's spacing: ceil(-log2 s) + 64
    std::int32_t limit = 0;     // the orbit runs at most this far
    double log2StopRadius = 0;  // it ends where this disc, carried along it, holds 0
    // The picture's memory (kPictureBytes; smaller only in tests). An orbit
    // that would pass its share ends there.
    std::int64_t maxBytes = kPictureBytes;

    // Kind, centre and constant.
    bool SamePlace(const ReferenceSpec& o) const;
};

// One orbit Z_0 .. Z_len. A point that gets to m = len rebases onto the
// critical orbit's Z_0 = 0: the orbit ended at its limit, escaped, or came
// back within the stop radius of 0.
struct Orbit {
    std::vector<double> x, y;  // as doubles, 0 below 2^-1000
    std::vector<CE> fe;        // with the extended exponent, when the reference keeps it
    std::int64_t len = 0;
};

class Reference {
public:
    // Mandelbrot: the orbit of 0 at the centre. Julia: the orbit of 0
    // (critical) and that of the centre plus c (centre).
    const Orbit& Critical() const { return crit_; }
    const Orbit& Centre() const { return centre_; }
    // What it was made for; the precision it was computed at may be higher
    // (Bits) where the orbit comes close to 0.
    const ReferenceSpec& Req() const { return spec_; }
    std::int64_t Bits() const { return bits_; }
    // log2 of how much closer than the view's spacing neighbouring points'
    // orbits come to each other along the orbit (0 or below): a point of
    // scale h is counted with extended exponents when h 2^Shrink is below
    // 2^-900.
    double Log2Shrink() const { return log2Shrink_; }
    // Whether the orbits are held with the extended exponent too.
    bool Extended() const { return !crit_.fe.empty(); }
    bool Serves(const ReferenceSpec& view) const;
    std::int64_t Iterations() const { return crit_.len + (spec_.julia ? centre_.len : 0); }
    double Seconds() const { return seconds_; }
    // What its orbits and lane copy hold, and the most they held at once
    // while they were computed.
    std::int64_t Bytes() const;
    std::int64_t PeakBytes() const { return std::max(peakBytes_, Bytes()); }
    // Whether an orbit ended at its share of the picture's memory rather
    // than at its limit, an escape or the stop radius: such a view gets no
    // table (there is no room for one).
    bool EndedAtShare() const { return endedAtShare_; }
    // Both orbits' doubles in one array, as the SIMD loop reads them: the
    // critical orbit at [0 .. crit len], a Julia centre's after it.
    const double* LaneX() const { return laneX_.empty() ? crit_.x.data() : laneX_.data(); }
    const double* LaneY() const { return laneY_.empty() ? crit_.y.data() : laneY_.data(); }

private:
    friend std::shared_ptr<const Reference> ComputeReference(const ReferenceSpec&, const std::atomic<bool>&,
                                                             const std::function<void(DeepStage, double)>&);
    friend void JoinLanes(Reference&);
    friend std::shared_ptr<const Reference> RestoreReference(const ReferenceSpec&, std::int64_t, double, Orbit,
                                                             Orbit);
    ReferenceSpec spec_;
    std::int64_t bits_ = 64;
    double log2Shrink_ = 0;
    Orbit crit_, centre_;
    std::vector<double> laneX_, laneY_;  // Julia only
    double seconds_ = 0;
    std::int64_t peakBytes_ = 0;
    bool endedAtShare_ = false;
};

// Computes the orbits on the calling thread (a worker), looking at cancel
// every 64 iterations; nullptr when cancelled or the request cannot be read.
// progress(DeepStage::Reference, fraction 0 .. 1) every few milliseconds.
std::shared_ptr<const Reference> ComputeReference(const ReferenceSpec& req, const std::atomic<bool>& cancel,
                                                  const std::function<void(DeepStage, double)>& progress = {});

// A reference as ComputeReference made it, from its parts kept elsewhere
// (a zoom dive's work folder): the request, the bits it was computed at, its
// shrink and its orbits.
std::shared_ptr<const Reference> RestoreReference(const ReferenceSpec& req, std::int64_t bits, double log2Shrink,
                                                  Orbit crit, Orbit centre);

// The MPFR orbits computed by this process so far (each of a Julia
// reference's two counts, and every recomputation at more bits).
std::int64_t OrbitsComputed();

// The references kept for later views, the most recently used first.
// Thread-safe. A new reference replaces those it serves (a dive keeps only
// its deepest); at most `capacity` are kept, holding at most maxBytes
// together: the least recently used go first.
class ReferenceCache {
public:
    explicit ReferenceCache(std::size_t capacity = 8, std::int64_t maxBytes = kCacheBytes)
        : capacity_(capacity), maxBytes_(maxBytes) {}
    // A kept reference that serves the view (now the most recently used),
    // or nullptr.
    std::shared_ptr<const Reference> Find(const ReferenceSpec& view) const;
    // What the kept references hold together.
    std::int64_t Bytes() const;
    void Keep(std::shared_ptr<const Reference> ref);
    // Find, else compute and keep.
    std::shared_ptr<const Reference> Obtain(const ReferenceSpec& view, const std::atomic<bool>& cancel,
                                            const std::function<void(DeepStage, double)>& progress = {});

private:
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::int64_t maxBytes_;
    mutable std::vector<std::shared_ptr<const Reference>> kept_;
};

}  // namespace veltrin::deep
