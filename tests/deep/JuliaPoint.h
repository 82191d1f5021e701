#pragma once

#include <mpfr.h>

#include <string>
#include <utility>

namespace veltrin::test {

// sqrt(a + i b) + (addRe + i addIm), the principal root, at 4000 bits, as
// texts of 1100 digits; a holds `re` as decimal text plus reOffset.
inline std::pair<std::string, std::string> RootPlus(const char* re, double reOffset, double im, double addRe,
                                                    double addIm) {
    mpfr_t a, b, w, t;
    mpfr_inits2(4000, a, b, w, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, re, 10, MPFR_RNDN);
    mpfr_add_d(a, a, reOffset, MPFR_RNDN);
    mpfr_set_d(b, im, MPFR_RNDN);
    mpfr_hypot(w, a, b, MPFR_RNDN);
    // sqrt(a + ib) = sqrt((w + a) / 2) + i sign(b) sqrt((w - a) / 2)
    mpfr_add(t, w, a, MPFR_RNDN);
    mpfr_div_2ui(t, t, 1, MPFR_RNDN);
    mpfr_sqrt(t, t, MPFR_RNDN);
    mpfr_sub(w, w, a, MPFR_RNDN);
    mpfr_div_2ui(w, w, 1, MPFR_RNDN);
    mpfr_sqrt(w, w, MPFR_RNDN);
    if (mpfr_sgn(b) < 0) mpfr_neg(w, w, MPFR_RNDN);
    mpfr_add_d(t, t, addRe, MPFR_RNDN);
    mpfr_add_d(w, w, addIm, MPFR_RNDN);
    char* r = nullptr;
    char* i = nullptr;
    mpfr_asprintf(&r, "%.1100Re", t);
    mpfr_asprintf(&i, "%.1100Re", w);
    std::pair<std::string, std::string> out{r, i};
    mpfr_free_str(r);
    mpfr_free_str(i);
    mpfr_clears(a, b, w, t, static_cast<mpfr_ptr>(nullptr));
    return out;
}

// The repelling fixed point 1/2 + sqrt(1/4 - c) of z^2 + c lies on the Julia
// set; a view of the kernels' Julia picture (z0 = point + c) centred on
// beta - c zooms into the set at any depth.
inline std::pair<std::string, std::string> JuliaPointCentre(double cx, double cy) {
    return RootPlus("0.25", -cx, -cy, 0.5 - cx, -cy);  // 1/4 - c is exact for these constants
}

// The centre p of a Julia view whose first iterate z1 = (p + c)^2 + c is w
// (a real number written as decimal text): p = sqrt(w - c) - c, the
// principal root. With w = 0 the orbit passes through 0 itself.
inline std::pair<std::string, std::string> JuliaCentreThrough(double cx, double cy, const char* w) {
    return RootPlus(w, -cx, -cy, -cx, -cy);
}

}  // namespace veltrin::test
