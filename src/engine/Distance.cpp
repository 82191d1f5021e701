/*
 * Turns escape-time orbits into pixels shaded by their distance to the set. A row is first
 * measured, from doubles or from a deep picture, into parallel arrays of counts, magnitudes and
 * distances, then coloured from those arrays. The colouring must get the limit the row was
 * measured with, since a count below it is what marks a pixel as outside. NaN stands for inside
 * all the way through.
 */
#include "engine/Distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/Kernels.h"

namespace veltrin {

double DistanceEstimate(double magnitude, double dx, double dy, double scale) {
    const double d = std::hypot(dx, dy) * scale;
    const double r = std::sqrt(magnitude);
    // Tested before the division, which would give NaN for 0 / 0 when magnitude is 1. A NaN
    // derivative fails this test and passes through.
    if (d == 0) return std::numeric_limits<double>::infinity();
    // Half the log of |z|^2 is ln |z|. With magnitude 10000, derivative (300, 400) and scale 0.01,
    // d is 5 and the estimate 100 * 4.605 / 5 = 92.1.
    return r * (0.5 * std::log(magnitude)) / d;
}

void DistanceRow(const RowParams& p, int colBegin, int colEnd, double spacing, std::int32_t* counts,
                 double* magnitudes, double* distances) {
    const double span = p.xMax - p.xMin, steps = static_cast<double>(p.resWidth - 1);
    for (int col = colBegin; col < colEnd; ++col) {
        // CountRow's planeX, operation for operation.
        const double px = p.xMin + ((col + p.colShift) * span) / steps;
        double m = 0, d[2] = {0, 0};
        const std::int32_t n = p.julia ? JuliaDerivative32(p.cx, p.cy, px, p.planeY, p.limit, m, d, p.stop)
                                       : MandelbrotDerivative32(px, p.planeY, p.limit, m, d, p.stop);
        const std::size_t i = static_cast<std::size_t>(col - colBegin);
        counts[i] = n;
        magnitudes[i] = m;
        distances[i] = n < p.limit ? DistanceEstimate(m, d[0], d[1], spacing) : std::numeric_limits<double>::quiet_NaN();
    }
}

void DeepDistanceRow(const DeepPicture& pic, int row, int colBegin, int colEnd, std::int32_t* counts,
                     double* magnitudes, double* distances, const std::atomic<bool>* cancel) {
    const int n = colEnd - colBegin;
    thread_local std::vector<double> deriv;
    // Two doubles a pixel, (re, im). The buffer keeps its capacity between rows of a thread, and
    // max keeps a negative n from becoming a huge size.
    deriv.resize(2 * static_cast<std::size_t>(std::max(n, 0)));
    deep::Channels out;
    out.count = counts;
    out.magnitude = magnitudes;
    out.derivative = deriv.data();
    pic.CountRow(row, colBegin, colEnd, out, nullptr, cancel);
    const std::int32_t limit = pic.Job().limit;
    for (int i = 0; i < n; ++i) {
        const std::size_t k = 2 * static_cast<std::size_t>(i);
        distances[i] = counts[i] < limit ? DistanceEstimate(magnitudes[i], deriv[k], deriv[k + 1], 1)
                                         : std::numeric_limits<double>::quiet_NaN();
    }
}

double DistanceShade(double de, double depth) {
    // NaN would otherwise pass through min and clamp unchanged.
    if (std::isnan(de)) return 1;
    // With depth 8, de 0.25 gives 1 - 2 / 8 = 0.75; de of 1 or more gives 1.
    return std::clamp(1 + std::log2(std::min(de, 1.0)) / depth, 0.0, 1.0);
}

std::uint32_t DistanceColor(const RampPalette& ramp, double t0, double de, const SmoothStyle& style) {
    // Returns before de is used, so an inside pixel's NaN distance never reaches the shading.
    if (std::isnan(t0)) return 0;
    const std::uint32_t c = RampColor(ramp, t0, style);
    const double b = DistanceShade(de, style.depth), k = style.shade;
    auto channel = [&](int shift) {
        const double lin = SrgbToLinear(static_cast<std::uint8_t>(c >> shift));
        // With k 0.5, lin 0.2 and b 0.75 this is 0.75 * (0.5 + 0.1) = 0.45.
        return static_cast<std::uint32_t>(LinearToSrgb(b * ((1 - k) + k * lin)));
    };
    return PackRGB(channel(0), channel(8), channel(16));
}

void DistanceColorRow(const RampPalette& ramp, const std::int32_t* counts, const double* magnitudes,
                      const double* distances, int n, std::int32_t limit, const SmoothStyle& style,
                      std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        const double t0 = counts[i] < limit ? TransferValue(style.transfer, SmoothValue(counts[i], magnitudes[i]))
                                            : std::numeric_limits<double>::quiet_NaN();
        out[i] = DistanceColor(ramp, t0, distances[i], style);
    }
}

// A count of 12 with smooth 0.25 hands 12.25 to TransferValue.
void DistanceChannelsRow(const RampPalette& ramp, const std::int32_t* counts, const double* smooth,
                         const double* distances, int n, std::int32_t limit, const SmoothStyle& style,
                         std::uint32_t* out) {
    for (int i = 0; i < n; ++i) {
        // n + (mu - n) is mu exactly.
        const double t0 = counts[i] < limit ? TransferValue(style.transfer, counts[i] + smooth[i])
                                            : std::numeric_limits<double>::quiet_NaN();
        out[i] = DistanceColor(ramp, t0, distances[i], style);
    }
}

}  // namespace veltrin
