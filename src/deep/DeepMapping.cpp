#include "deep/DeepMapping.h"

#include <algorithm>
#include <cmath>

namespace veltrin::deep {

bool ReadDecimal(mpfr_t x, const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    mpfr_strtofr(x, text.c_str(), &end, 10, MPFR_RNDN);
    return end && *end == '\0' && mpfr_number_p(x);
}

namespace {
Rn53 Rounded(const mpfr_t x) {
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
    if (m == 0) return {};
    return {m, e};
}
}  // namespace

Rn53 SampleOffsetOf(const Rn53& spacing, int i, int n, int sub, int N) {
    // The position is q / (2N) with q an integer of at most 25 bits.
    const long q = 2L * N * i - static_cast<long>(N) * (n - 1) + 2L * sub + 1 - N;
    if ((N & (N - 1)) == 0) return {static_cast<double>(q) / (2 * N) * spacing.m, spacing.e};  // q / 2N is exact
    mpfr_t t, r;
    mpfr_init2(t, 128);  // q m exactly
    mpfr_init2(r, 53);
    mpfr_set_si(t, q, MPFR_RNDN);
    mpfr_mul_d(t, t, spacing.m, MPFR_RNDN);
    mpfr_div_ui(r, t, static_cast<unsigned long>(2 * N), MPFR_RNDN);
    const double m = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clears(t, r, static_cast<mpfr_ptr>(nullptr));
    return {m, spacing.e};
}

bool MapOf(const DeepJob& job, Mapping& map) {
    if (job.width < 2 || job.height < 2) return false;
    // 2 r / (H - 1), rounded once: wide enough that the one rounding to 53
    // bits is sure, doubling until it is.
    for (mpfr_prec_t prec = 192;; prec *= 2) {
        mpfr_t r;
        mpfr_init2(r, prec);
        const bool ok = ReadDecimal(r, job.location.radius) && mpfr_sgn(r) > 0;
        if (!ok) {
            mpfr_clear(r);
            return false;
        }
        {
            long e = 0;
            const double m = mpfr_get_d_2exp(&e, r, MPFR_RNDN);
            map.log2Radius = static_cast<double>(e) + std::log2(m);
        }
        mpfr_mul_2ui(r, r, 1, MPFR_RNDN);
        mpfr_div_ui(r, r, static_cast<unsigned long>(job.height - 1), MPFR_RNDN);
        const bool sure = mpfr_can_round(r, prec - 2, MPFR_RNDN, MPFR_RNDZ, 54) != 0 || prec >= 1 << 16;
        if (sure) {
            map.s = Rounded(r);
            mpfr_clear(r);
            break;
        }
        mpfr_clear(r);
    }
    // a s and the offsets are products of two doubles' mantissas: one
    // rounding of the double product is RN53.
    map.sx = {job.location.aspect * map.s.m, map.s.e};
    if (!(std::isfinite(map.sx.m) && map.sx.m > 0)) return false;
    {
        int k = 0;
        const double m = std::frexp(map.sx.m, &k);
        map.sx = {m, map.sx.e + k};
    }
    // s = m 2^e with m in [0.5, 1): -log2 s lies in (-e, 1 - e].
    const std::int64_t need = 1 - map.s.e + 64;
    map.bits = static_cast<mpfr_prec_t>(std::max<std::int64_t>(need, 64));
    return true;
}

bool ReadConstant(const std::string& re, const std::string& im, double x, double y, mpfr_t cre, mpfr_t cim) {
    if (re.empty() && im.empty()) {
        mpfr_set_d(cre, x, MPFR_RNDN);
        mpfr_set_d(cim, y, MPFR_RNDN);
        return std::isfinite(x) && std::isfinite(y);
    }
    return ReadDecimal(cre, re) && ReadDecimal(cim, im);
}

}  // namespace veltrin::deep
