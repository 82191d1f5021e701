#pragma once

// The pixel mapping of a deep view and the reading of its decimal texts, in
// one place for the engine and for the arbitrary-precision loop that checks it.

#include <mpfr.h>

#include <cstdint>
#include <string>

#include "deep/DeepPicture.h"
#include "deep/Point.h"

namespace veltrin::deep {

struct Mapping {
    Rn53 s, sx;             // the pixel spacings along y and x
    mpfr_prec_t bits = 64;  // P = ceil(-log2 s) + 64
    double log2Radius = 0;
};

// Reads a whole decimal text (a dot, any exponent) at x's precision,
// rounding to nearest. False when it is not a finite number.
bool ReadDecimal(mpfr_t x, const std::string& text);

// The spacings and the precision of a job; false when its radius cannot be
// read or is not positive, or it has fewer than 2 x 2 pixels.
bool MapOf(const DeepJob& job, Mapping& map);

// The offset of column col (or row) from the centre: RN53((col - (n - 1) / 2) spacing).
inline Rn53 OffsetOf(const Rn53& spacing, int i, int n) {
    const double k = i - (n - 1) / 2.0;
    return {k * spacing.m, spacing.e};
}

// The offset of sample `sub` of N along an axis of pixel i of n:
// RN53((i - (n - 1) / 2 + (sub + 1/2) / N - 1/2) spacing), rounded once
// (the sum itself is not a double for N other than a power of two).
Rn53 SampleOffsetOf(const Rn53& spacing, int i, int n, int sub, int N);

// The Julia constant at the given precision: the texts when there are, the doubles otherwise.
bool ReadConstant(const std::string& re, const std::string& im, double x, double y, mpfr_t cre, mpfr_t cim);
inline bool ReadConstant(const DeepJob& job, mpfr_t cre, mpfr_t cim) {
    return ReadConstant(job.location.cre, job.location.cim, job.cx, job.cy, cre, cim);
}

}  // namespace veltrin::deep
