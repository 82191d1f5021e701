#pragma once

#include <mpfr.h>

#include <string>
#include <utility>

namespace veltrin::test {

// The repelling fixed point 1/2 + sqrt(1/4 - c) of z^2 + c lies on the Julia
// set; a view of the kernels' Julia picture (z0 = point + c) centred on
// beta - c zooms into the set at any depth.
inline std::pair<std::string, std::string> JuliaPointCentre(double cx, double cy) {
    mpfr_t a, b, w, t;
    mpfr_inits2(4000, a, b, w, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(a, 0.25 - cx, MPFR_RNDN);  // 1/4 - c, exact for these constants
    mpfr_set_d(b, -cy, MPFR_RNDN);
    mpfr_hypot(w, a, b, MPFR_RNDN);
    // sqrt(a + ib) = sqrt((w + a) / 2) + i sign(b) sqrt((w - a) / 2)
    mpfr_add(t, w, a, MPFR_RNDN);
    mpfr_div_2ui(t, t, 1, MPFR_RNDN);
    mpfr_sqrt(t, t, MPFR_RNDN);
    mpfr_sub(w, w, a, MPFR_RNDN);
    mpfr_div_2ui(w, w, 1, MPFR_RNDN);
    mpfr_sqrt(w, w, MPFR_RNDN);
    if (mpfr_sgn(b) < 0) mpfr_neg(w, w, MPFR_RNDN);
    // centre = beta - c
    mpfr_add_d(t, t, 0.5 - cx, MPFR_RNDN);
    mpfr_sub_d(w, w, cy, MPFR_RNDN);
    char* re = nullptr;
    char* im = nullptr;
    mpfr_asprintf(&re, "%.1100Re", t);
    mpfr_asprintf(&im, "%.1100Re", w);
    std::pair<std::string, std::string> out{re, im};
    mpfr_free_str(re);
    mpfr_free_str(im);
    mpfr_clears(a, b, w, t, static_cast<mpfr_ptr>(nullptr));
    return out;
}

// The centre p of a Julia view whose first iterate z1 = (p + c)^2 + c is w
// (a real number written as decimal text): p = sqrt(w - c) - c, the
// principal root. With w = 0 the orbit passes through 0 itself.
inline std::pair<std::string, std::string> JuliaCentreThrough(double cx, double cy, const char* w) {
    mpfr_t a, b, r, t, u;
    mpfr_inits2(4000, a, b, r, t, u, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_str(a, w, 10, MPFR_RNDN);
    mpfr_sub_d(a, a, cx, MPFR_RNDN);  // w - c
    mpfr_set_d(b, -cy, MPFR_RNDN);
    mpfr_hypot(r, a, b, MPFR_RNDN);
    mpfr_add(t, r, a, MPFR_RNDN);
    mpfr_div_2ui(t, t, 1, MPFR_RNDN);
    mpfr_sqrt(t, t, MPFR_RNDN);
    mpfr_sub(u, r, a, MPFR_RNDN);
    mpfr_div_2ui(u, u, 1, MPFR_RNDN);
    mpfr_sqrt(u, u, MPFR_RNDN);
    if (mpfr_sgn(b) < 0) mpfr_neg(u, u, MPFR_RNDN);
    mpfr_sub_d(t, t, cx, MPFR_RNDN);
    mpfr_sub_d(u, u, cy, MPFR_RNDN);
    char* re = nullptr;
    char* im = nullptr;
    mpfr_asprintf(&re, "%.1100Re", t);
    mpfr_asprintf(&im, "%.1100Re", u);
    std::pair<std::string, std::string> out{re, im};
    mpfr_free_str(re);
    mpfr_free_str(im);
    mpfr_clears(a, b, r, t, u, static_cast<mpfr_ptr>(nullptr));
    return out;
}

}  // namespace veltrin::test
