#pragma once

// The strips of a dive's exponential map: texel (u, v) of strip j lies at
//   C + (RN53(m_v c_u) 2^(e0 - j), RN53(m_v s_u) 2^(e0 - j)),
// c_u, s_u the cosine and sine of 2 pi (u + 1/2) / U and m_v = 2^(-v / V),
// each correctly rounded to a double once per dive.

#include <atomic>
#include <memory>
#include <cstdint>
#include <vector>

#include "deep/BlaTable.h"
#include "deep/Reference.h"
#include "video/Plan.h"

namespace veltrin::video {

struct TexelMap {
    std::vector<double> cos, sin;  // U each
    std::vector<double> scale;     // V: m_v
};
TexelMap MakeTexelMap(int columns, int rows);

// The offset of a texel from the centre: (x, y) 2^e.
struct TexelOffset {
    double x = 0, y = 0;
    std::int64_t e = 0;
};
inline TexelOffset OffsetOf(const TexelMap& map, std::int64_t topExponent, int j, int u, int v) {
    const double m = map.scale[static_cast<std::size_t>(v)];
    return {m * map.cos[static_cast<std::size_t>(u)], m * map.sin[static_cast<std::size_t>(u)], topExponent - j};
}

inline constexpr std::uint32_t kInside = 0xFFFFFFFFu;

// One strip's texels, row v = 0 (the outer radius) first.
struct StripChannels {
    int columns = 0, rows = 0;
    std::vector<std::uint32_t> n;  // the count, kInside where it reached L_j
    std::vector<float> nf;         // the smooth count minus n, 0 inside
    std::vector<float> de;         // the distance estimate in texel units (when the plan asks)
    bool operator==(const StripChannels&) const = default;
};

// What a process keeps from strip to strip: the bilinear steps of the
// reference for the strips' group (one table per four octaves, so that each
// strip's table, and so its bytes, depend on its index alone).
class StripTables {
public:
    const deep::BlaTable* For(const StripPart& plan, const deep::Reference& ref, int j,
                              const std::atomic<bool>* cancel);

private:
    int group_ = -1;
    std::shared_ptr<const deep::BlaTable> table_;
};

// Strip j of the plan: a pure function of the plan, the reference and j,
// the same on any thread count and SIMD target. threads 0: every core.
// Returns false when cancel was set (looked at every row and every 65536
// iterations), the channels then unspecified.
bool RenderStrip(const StripPart& plan, const deep::Reference& ref, const TexelMap& map, int j, StripChannels& out,
                 const std::atomic<bool>* cancel = nullptr, int threads = 0, StripTables* tables = nullptr);

}  // namespace veltrin::video
