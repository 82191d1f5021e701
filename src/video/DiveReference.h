#pragma once

// The one reference orbit of a dive, computed once at the target in
// arbitrary precision, and its file in the work folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deep/FloatExp.h"
#include "video/Plan.h"

namespace veltrin::video {

// Z_0 .. Z_len, as doubles (0 below 2^-1000) and with the extended exponent.
struct RefOrbit {
    std::vector<double> x, y;
    std::vector<deep::CE> fe;
    std::int64_t len = 0;
    bool operator==(const RefOrbit& o) const {
        if (x != o.x || y != o.y || len != o.len || fe.size() != o.fe.size()) return false;
        for (std::size_t i = 0; i < fe.size(); ++i)
            if (fe[i].x != o.fe[i].x || fe[i].y != o.fe[i].y || fe[i].e != o.fe[i].e) return false;
        return true;
    }
};

struct DiveReference {
    bool julia = false;
    // The orbit of 0, where texels rebase (for the Mandelbrot set the
    // orbit of the centre itself).
    RefOrbit crit;
    // A Julia set's: the orbit of the centre plus c.
    RefOrbit centre;
    // log2 |dZ_n| (by c, or by the start for a Julia set) along the orbit
    // that texels start on, for the limit rule; not stored in the file.
    std::vector<double> log2Derivative;
};

// At the plan's reference precision, up to its target's limit, stopped where
// the deepest strip's disc carried along the orbit holds 0. Nothing when
// cancelled. progress(fraction) is called every few thousand iterations.
std::optional<DiveReference> ComputeReference(const StripPart& plan, const std::atomic<bool>& cancel,
                                              const std::function<void(double)>& progress = {});

// The strips' limits L_j (see docs/zoom-videos.md): non-decreasing with j,
// the target's limit for the strips the last frame shows and with the
// fixed rule.
std::vector<std::int32_t> StripLimits(const StripPart& plan, const DiveReference& ref);

// What a reference depends on: the strip part without its limits.
std::string ReferenceKey(const StripPart& plan);

// The file: a header naming its key, the orbits, and the SHA-256 of all
// that before it.
std::vector<std::uint8_t> EncodeReference(const DiveReference& ref, const std::string& key);
// Nothing, with the reason in error, unless the bytes are a whole reference
// of this key.
std::optional<DiveReference> DecodeReference(const std::uint8_t* data, std::size_t size, const std::string& key,
                                             std::string& error);

}  // namespace veltrin::video
