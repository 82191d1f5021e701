#pragma once

// How many pixels of a deep test crop the engine may set aside: those whose
// count differs from the arbitrary-precision loop's, each one the loop
// itself is unsure of. No more of them than the share of the crop the loop
// alone finds ill-conditioned (measured once and recorded with the crop),
// plus half a percentage point, and never more than 5%: a fault cannot hide
// among pixels that merely might be unsure.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace veltrin::test {

// With VELTRIN_RECORD_ILL set, the crops measure their share of
// ill-conditioned pixels and print it, to be recorded in their tables.
inline bool RecordingIllShares() { return std::getenv("VELTRIN_RECORD_ILL") != nullptr; }

inline void PrintIllShare(const std::string& what, int ill, int pixels) {
    std::printf("ill-conditioned %s: %d of %d = %.4f\n", what.c_str(), ill, pixels,
                static_cast<double>(ill) / pixels);
}

inline void ExpectSetAsideWithin(int setAside, int pixels, double recorded, const std::string& what) {
    const double share = static_cast<double>(setAside) / pixels;
    EXPECT_LE(share, recorded + 0.005) << what << ": " << setAside << " of " << pixels
                                       << " pixels set aside, the loop alone finds " << recorded
                                       << " of them ill-conditioned";
    EXPECT_LE(share, 0.05) << what << ": " << setAside << " of " << pixels << " pixels set aside";
}

}  // namespace veltrin::test
