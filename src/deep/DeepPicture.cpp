#include "deep/DeepPicture.h"

#include <mpfr.h>

namespace veltrin {

bool DeepSupported(const std::string& radius) {
    mpfr_t r, deepest;
    mpfr_inits2(64, r, deepest, static_cast<mpfr_ptr>(nullptr));
    char* end = nullptr;
    mpfr_strtofr(r, radius.c_str(), &end, 10, MPFR_RNDN);
    const bool whole = !radius.empty() && end && *end == '\0';
    mpfr_set_str(deepest, ("1e" + std::to_string(kDeepestRadiusExponent)).c_str(), 10, MPFR_RNDN);
    const bool ok = whole && mpfr_number_p(r) && mpfr_sgn(r) > 0 && mpfr_cmp(r, deepest) >= 0;
    mpfr_clears(r, deepest, static_cast<mpfr_ptr>(nullptr));
    return ok;
}

std::unique_ptr<const DeepPicture> PrepareDeep(const DeepJob&, const std::atomic<bool>&,
                                               const std::function<void(DeepStage, double)>&) {
    return nullptr;
}

}  // namespace veltrin
