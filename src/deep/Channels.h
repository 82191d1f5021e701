#pragma once

// The per-point results of the counts, each channel only where the
// colouring asks for it.

#include <cstdint>

namespace veltrin::deep {

// Where CountPoints writes point i's results; a null channel is not
// computed. Entries of points that reached the limit are unspecified but
// for the count.
struct Channels {
    std::int32_t* count = nullptr;  // passes before the escape, or the limit
    double* magnitude = nullptr;    // x^2 + y^2 of the escaped orbit's final z
    double* smooth = nullptr;       // mu - n, mu = SmoothMu(n, magnitude)
    // The derivative dz/dc of the final z (Mandelbrot; dz/dz0 for a Julia
    // set) times the point's own scale h, as (re, im) pairs: derivative[2 i],
    // derivative[2 i + 1], for distance estimation; NaN for points at the
    // limit. Asking for it counts on the scalar loops.
    double* derivative = nullptr;

    bool operator==(const Channels&) const = default;
};

// The continuous escape value of an orbit that escaped after n passes with
// x^2 + y^2 = magnitude at its final z: mu = n + 1 - log2(ln |z|), clamped at
// 0 below (NaN, from a NaN orbit, and infinities give 0).
double SmoothMu(std::int32_t n, double magnitude);

// mu - n. It is exact (Sterbenz's lemma for n >= 8, and below that both
// are multiples of the same power of two), so n + SmoothFraction(n, m) is
// SmoothMu(n, m) bit for bit.
inline double SmoothFraction(std::int32_t n, double magnitude) { return SmoothMu(n, magnitude) - n; }

}  // namespace veltrin::deep
