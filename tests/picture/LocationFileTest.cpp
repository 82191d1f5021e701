// The .kfr location files: published ones open as they are, bad ones are
// refused with one line naming the fault.
#include "picture/LocationFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "texts/Texts.h"
#include <iterator>

namespace veltrin::picture {
namespace {

// Tests ReadKfr, ReadKfrFile and KfrOf, from location text to view and back. Slurp returns a
// published file's bytes as they lie on disk; it opens in binary so that CR LF line ends stay
// visible to the checks. Readable text must give a location and an iteration limit, bad text no
// location and one exact error. The last test closes the circle: KfrOf writes a location, ReadKfr
// reads it, and the two views are compared. The tests share no state and can run in any order.
std::string Slurp(const std::string& name) {
    std::ifstream in(std::string(VELTRIN_TEST_DATA) + "/locations/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Kfr, PublishedLocationsOpenAsTheyAre) {
    struct Case {
        const char* file;
        std::int32_t limit;
        const char* depth;
    };
    for (const Case& c : {Case{"l433.kfr", 100000000, "1.4e433"}, Case{"flake.kfr", 60000, "2.6e157"},
                          Case{"e1000.kfr", 32000, "1.0e1000"}}) {
        SCOPED_TRACE(c.file);
        const KfrResult k = ReadKfr(Slurp(c.file));
        ASSERT_TRUE(k.location) << k.error;
        EXPECT_EQ(k.limit, c.limit);
        // The depth is 2 / radius with one decimal: a radius of 2e-1000 gives 1.0e1000.
        EXPECT_EQ(ZoomDepthText(k.location->radius), c.depth);
        // The centre as written, every digit.
        const std::string file = Slurp(c.file);
        // The search takes in the CR LF, so a centre cut short by the reader would not match: its
        // last digit must be the last on the line.
        EXPECT_NE(file.find("Re: " + k.location->re + "\r\n"), std::string::npos);
        EXPECT_NE(file.find("Im: " + k.location->im + "\r\n"), std::string::npos);
        EXPECT_EQ(CheckLocation(*k.location).error, LocationError::kNone);
    }
    const KfrResult e = ReadKfr(Slurp("e1000.kfr"));
    // Zoom and radius are bound by radius = 2 / zoom, here 2 / 1e1000. The loop above has asserted
    // that this file opens, so the location is there to dereference.
    EXPECT_EQ(e.location->radius, "2e-1000");
}

TEST(Kfr, BadFilesAreRefusedWithOneLineNamingTheFault) {
    // Zoom 1E20 gives a radius of 2 / 1e20 = 2e-20. The ColorMethod line must be passed over, not
    // refused.
    const std::string good = "Re: -0.75\r\nIm: 0.1\r\nZoom: 1E20\r\nIterations: 5000\r\nColorMethod: 7\r\n";
    ASSERT_TRUE(ReadKfr(good).location);
    EXPECT_EQ(ReadKfr(good).location->radius, "2e-20");
    EXPECT_EQ(ReadKfr("\xef\xbb\xbf" + good).limit, 5000);  // a UTF-8 mark
    // Lines may end in LF alone. 0.2 is the least zoom accepted; 0.19 is refused below.
    EXPECT_TRUE(ReadKfr("Re: 0\nIm: 0\nZoom: 0.2\nIterations: 1\n").location);  // a radius of 10
    std::string utf16 = "\xff\xfe";
    // Little-endian UTF-16: each ASCII character is followed by a zero byte. One case drops the
    // two-byte mark with substr(2), so the encoding must be recognised from the text itself too.
    for (char ch : good) utf16 += std::string{ch, '\0'};
    std::string binary;
    // Every byte value once, zero included, yet the answer must be that it is no text file, not
    // that it is UTF-16.
    for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    struct Case {
        std::string text;
        std::string error;
    };
    // Limits are probed just past their edge: 1e10001 against 2e10000, 2147483648 against the
    // greatest 32-bit limit. 1e9999999 already fails as a number, for its exponent, so it gets
    // that message and not the zoom's.
    const Case cases[] = {
        {"Re: -0.75\nIm: 0.1\nIterations: 5000\n", "The location file has no line Zoom:"},
        {good + "Re: 0\n", "The location file gives a line twice: Re:"},
        {utf16, "The location file is in UTF-16; Veltrin reads plain text (ASCII or UTF-8)."},
        {utf16.substr(2), "The location file is in UTF-16; Veltrin reads plain text (ASCII or UTF-8)."},
        {"Re: -4.5\nIm: 0\nZoom: 1\nIterations: 1\n", "Re: The centre must lie from -4 to 4."},
        {"Re: 0\nIm: x\nZoom: 1\nIterations: 1\n",
         "Im: It is not a number: digits with one decimal separator and an optional exponent, as in 1.5e-300."},
        {binary, "The file is not a text file."},
        {"Re: 0\nIm: 0\x01\nZoom: 1\nIterations: 1\n", "The file is not a text file."},
        {"Re: 0\nIm: 0\nZoom: 0\nIterations: 1\n", "Zoom: the zoom must be a positive number."},
        {"Re: 0\nIm: 0\nZoom: -2\nIterations: 1\n", "Zoom: the zoom must be a positive number."},
        {"Re: 0\nIm: 0\nZoom: 0.1\nIterations: 1\n", "Zoom: the zoom must be at least 0.2, a radius of 10 at most."},
        {"Re: 0\nIm: 0\nZoom: 0.19\nIterations: 1\n", "Zoom: the zoom must be at least 0.2, a radius of 10 at most."},
        {"Re: 0\nIm: 0\nZoom: 1e10001\nIterations: 1\n",
         "Zoom: the zoom must be at most 2e10000, the deepest view Veltrin draws."},
        {"Re: 0\nIm: 0\nZoom: 1e9999999\nIterations: 1\n", "Zoom: Its exponent lies beyond -1000000 to 1000000."},
        {"Re: 0\nIm: 0\nZoom: 1\nIterations: 0\n", "Iterations: The limit must be a whole number from 1 to 2147483647."},
        {"Re: 0\nIm: 0\nZoom: 1\nIterations: 2147483648\n",
         "Iterations: The limit must be a whole number from 1 to 2147483647."},
    };
    for (const Case& c : cases) {
        const KfrResult k = ReadKfr(c.text);
        EXPECT_FALSE(k.location) << c.error;
        EXPECT_EQ(k.error, c.error);
    }
}

TEST(Kfr, FilesAreReadByPathAndWhatIsNotAFileIsRefused) {
    const KfrResult k = ReadKfrFile(std::string(VELTRIN_TEST_DATA) + "/locations/flake.kfr");
    ASSERT_TRUE(k.location) << k.error;
    EXPECT_EQ(k.limit, 60000);
    EXPECT_EQ(ReadKfrFile(VELTRIN_TEST_DATA).error, "It is a folder.");
    EXPECT_FALSE(ReadKfrFile("/nonexistent/x.kfr").error.empty());
}

// A saved location reads back as the same view: the centre to the digit,
// the radius within 1e-18 and with the same pixel spacing and bounds, at
// every depth; views a location file cannot hold are refused.
TEST(Kfr, SavedLocationsReadBackAsTheSameView) {
    // The radii run down past 1e-324, where a double becomes zero, and several have more digits
    // than a double or a long double keeps.
    const char* radii[] = {"1e-3", "0.0123456789012345678901234567", "3.3333333333333333333333333333333333e-11",
                           "1.7e-100", "2.718281828459045235360287471352662497757e-300", "1e-1000",
                           "9.87654321987654321987654321e-1000"};
    const std::pair<int, int> sizes[] = {{128, 128}, {640, 360}};
    for (const char* radius : radii) {
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::string(radius) + " at " + std::to_string(height));
            const Location l{"-1.7400623825793399052208441670658", "0.0281150907418", radius, 1, {}, {}};
            const KfrText k = KfrOf(l, FractalKind::MandelbrotSet, 5000, width, height);
            ASSERT_TRUE(k.error.empty()) << k.error;
            const std::size_t zoom = k.text.find("\r\nZoom: ");
            ASSERT_NE(zoom, std::string::npos) << k.text;
            EXPECT_EQ(k.text.substr(0, zoom), "Re: " + l.re + "\r\nIm: " + l.im);
            EXPECT_NE(k.text.find('E', zoom), std::string::npos);
            EXPECT_TRUE(k.text.ends_with("\r\nIterations: 5000\r\n")) << k.text;
            const KfrResult back = ReadKfr(k.text);
            ASSERT_TRUE(back.location) << back.error;
            EXPECT_EQ(back.limit, 5000);
            EXPECT_EQ(back.location->re, l.re);
            EXPECT_EQ(back.location->im, l.im);
            // The radius cannot be compared as text: 2 / 1.7e-100 = 1.176...E100 does not end, so
            // the written zoom is rounded. What must survive exactly is the pixel spacing that
            // follows from it.
            const Spacing a = SpacingOf(l.radius, height), b = SpacingOf(back.location->radius, height);
            EXPECT_EQ(a.mantissa, b.mantissa);
            EXPECT_EQ(a.exponent, b.exponent);
            const Bounds x = DoubleBounds(l, width, height), y = DoubleBounds(*back.location, width, height);
            EXPECT_TRUE(x.xMin == y.xMin && x.xMax == y.xMax && x.yMin == y.yMin && x.yMax == y.yMax);
            // Within 1e-18 relative, in 64-bit long doubles (5e-20 apart).
            const long double ra = std::strtold(l.radius.c_str(), nullptr);
            // strtold, since 1e-1000 would become 0 as a double and the ratio below would be
            // meaningless.
            const long double rb = std::strtold(back.location->radius.c_str(), nullptr);
            EXPECT_LE(std::fabs(rb / ra - 1), 1e-18L) << back.location->radius;
        }
    }
    const Location l{"0", "0", "1e-5", 1, {}, {}};
    EXPECT_EQ(KfrOf(l, FractalKind::JuliaSet, 100, 64, 64).error, texts::kLocationJulia);
    Location stretched = l;
    stretched.aspect = 1.5;
    EXPECT_EQ(KfrOf(stretched, FractalKind::MandelbrotSet, 100, 64, 64).error, texts::kLocationStretched);
    // A zoom that ends soon is written as it ends.
    EXPECT_EQ(KfrOf(l, FractalKind::MandelbrotSet, 100, 64, 64).text, "Re: 0\r\nIm: 0\r\nZoom: 2E5\r\nIterations: 100\r\n");
}

}  // namespace
}  // namespace veltrin::picture
