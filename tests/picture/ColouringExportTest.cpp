// Pictures coloured by the log transfer, an automatic density, the distance
// shading and several samples a pixel, against loops written here from the
// definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PictureFixtures.h"
#include "engine/AutoStyle.h"
#include "engine/Distance.h"
#include "engine/Kernels.h"
#include "picture/PictureFile.h"
#include "picture/PngParams.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using picture::PictureFormat;
using picture::PictureParams;

PictureParams Small(FractalKind kind, int w, int h) {
    PictureParams p;
    p.kind = kind;
    p.mode = ColorMode::SmoothColors;
    p.width = w;
    p.height = h;
    p.limit = 300;
    ResetView(p);
    return p;
}

// The point of pixel (col + fx, row + fy) as the row kernels map it.
std::pair<double, double> PointAt(const PictureParams& p, double col, double row) {
    return {p.xMin + (col * (p.xMax - p.xMin)) / (p.width - 1), p.yMin + (row * (p.yMax - p.yMin)) / (p.height - 1)};
}

// Count, |z|^2 and the distance estimate in pixels of a point, by the scalar
// definition with its derivative.
struct Orbit {
    std::int32_t n;
    double magnitude, de;
};
Orbit OrbitAt(const PictureParams& p, double x, double y) {
    double m = 0, d[2] = {0, 0};
    const std::int32_t n = p.kind == FractalKind::JuliaSet ? JuliaDerivative32(p.cx, p.cy, x, y, p.limit, m, d)
                                                            : MandelbrotDerivative32(x, y, p.limit, m, d);
    return {n, m, DistanceEstimate(m, d[0], d[1], (p.yMax - p.yMin) / (p.height - 1))};
}

std::uint32_t ColourAt(const PictureParams& p, double x, double y) {
    const Orbit o = OrbitAt(p, x, y);
    RampPalette ramp{};
    BuildRampPalette(ramp);
    if (p.distance) {
        const double t0 = o.n < p.limit ? TransferValue(p.transfer, SmoothValue(o.n, o.magnitude))
                                        : std::numeric_limits<double>::quiet_NaN();
        return DistanceColor(ramp, t0, o.n < p.limit ? o.de : std::numeric_limits<double>::quiet_NaN(), p.Style());
    }
    return SmoothColor(ramp, o.n, o.magnitude, p.limit, p.Style());
}

// N x N samples at ((i + 1/2) / N - 1/2, (k + 1/2) / N - 1/2) pixels from the
// pixel's point, averaged in linear light.
test::Rgb Sampled(const PictureParams& p) {
    test::Rgb out{p.width, p.height, {}};
    const int N = p.samples;
    for (int row = 0; row < p.height; ++row) {
        for (int col = 0; col < p.width; ++col) {
            double sum[3] = {0, 0, 0};
            for (int k = 0; k < N; ++k) {
                for (int i = 0; i < N; ++i) {
                    const auto [x, y] = PointAt(p, col + (i + 0.5) / N - 0.5, row + (k + 0.5) / N - 0.5);
                    const std::uint32_t c = ColourAt(p, x, y);
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += SrgbToLinear(static_cast<std::uint8_t>(c >> (8 * ch)));
                }
            }
            for (double s : sum) out.bytes.push_back(LinearToSrgb(s / (N * N)));
        }
    }
    return out;
}

TEST(ColouringExport, SamplesDistanceAndLogTransferEqualTheirDefinitions) {
    test::TempDir dir;
    struct Case {
        const char* what;
        FractalKind kind;
        int samples;
        bool distance;
        Transfer transfer;
    };
    const Case cases[] = {
        {"one sample, log transfer", FractalKind::MandelbrotSet, 1, false, Transfer::Log},
        {"two samples", FractalKind::MandelbrotSet, 2, false, Transfer::Linear},
        {"three samples, julia", FractalKind::JuliaSet, 3, false, Transfer::Log},
        {"distance", FractalKind::MandelbrotSet, 1, true, Transfer::Linear},
        {"distance, julia, two samples", FractalKind::JuliaSet, 2, true, Transfer::Log},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureParams p = Small(c.kind, 23, 17);
        p.samples = c.samples;
        p.distance = c.distance;
        p.transfer = c.transfer;
        p.density = 2.5;
        if (c.distance) {
            p.autoDepth = false;
            p.depth = 6;
            p.shade = 0.25;
        }
        ASSERT_TRUE(picture::ExportPicture(p, dir.File("a.png"), PictureFormat::Png).Ok());
        EXPECT_EQ(test::ReadPng(dir.File("a.png")), Sampled(p));
        const auto back = picture::ReadPngParamsFile(dir.File("a.png"));
        ASSERT_TRUE(back.params);
        EXPECT_EQ(*back.params, p);
    }
    // One sample is the picture of before, byte for byte.
    const PictureParams plain = Small(FractalKind::MandelbrotSet, 23, 17);
    ASSERT_TRUE(picture::ExportPicture(plain, dir.File("b.png"), PictureFormat::Png).Ok());
    EXPECT_EQ(test::ReadPng(dir.File("b.png")), test::LiteralPicture(plain));
}

// Auto density and depth are settled from the picture's own pixels before
// the first byte, and the file holds what was chosen.
TEST(ColouringExport, AutomaticDensityAndDepthAreSettledFromThePicture) {
    test::TempDir dir;
    PictureParams p = Small(FractalKind::MandelbrotSet, 40, 30);
    p.transfer = Transfer::Log;
    p.autoDensity = true;
    p.distance = true;
    p.autoDepth = true;
    Log2Histogram steps, distances;
    std::vector<double> above, row(static_cast<std::size_t>(p.width));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const auto [px, py] = PointAt(p, x, y);
            const Orbit o = OrbitAt(p, px, py);
            row[static_cast<std::size_t>(x)] = o.n < p.limit ? TransferValue(p.transfer, SmoothValue(o.n, o.magnitude))
                                                             : std::numeric_limits<double>::quiet_NaN();
            if (o.n < p.limit) distances.Add(std::min(o.de, 1.0));
        }
        AddAdjacentSteps(steps, row.data(), above.empty() ? nullptr : above.data(), p.width);
        above = row;
    }
    ASSERT_TRUE(picture::ExportPicture(p, dir.File("auto.png"), PictureFormat::Png).Ok());
    const auto back = picture::ReadPngParamsFile(dir.File("auto.png"));
    ASSERT_TRUE(back.params);
    EXPECT_EQ(back.params->density, AutoDensity(steps));
    EXPECT_EQ(back.params->depth, AutoDepth(distances));
    EXPECT_FALSE(back.params->autoDensity);
    // Drawn again with what the file holds, it is the same picture.
    ASSERT_TRUE(picture::ExportPicture(*back.params, dir.File("again.png"), PictureFormat::Png).Ok());
    EXPECT_EQ(test::ReadPng(dir.File("again.png")), test::ReadPng(dir.File("auto.png")));
    // With samples the channels are not kept, and the settings are the same
    // (taken at the pixels' points); each setting is settled only when asked
    // for, the other keeping its value.
    struct Case {
        const char* what;
        int samples;
        bool autoDensity, autoDepth;
    };
    for (const Case& c : {Case{"samples", 2, true, true}, Case{"density alone", 1, true, false},
                          Case{"depth alone", 2, false, true}}) {
        SCOPED_TRACE(c.what);
        PictureParams q = p;
        q.samples = c.samples;
        q.autoDensity = c.autoDensity;
        q.autoDepth = c.autoDepth;
        q.density = 3.5;
        q.depth = 7;
        ASSERT_TRUE(picture::ExportPicture(q, dir.File("q.png"), PictureFormat::Png).Ok());
        const auto r = picture::ReadPngParamsFile(dir.File("q.png"));
        ASSERT_TRUE(r.params);
        EXPECT_EQ(r.params->density, c.autoDensity ? AutoDensity(steps) : 3.5);
        EXPECT_EQ(r.params->depth, c.autoDepth ? AutoDepth(distances) : 7.0);
    }
}

TEST(ColouringExport, ParametersRoundTripAndOldTextsReadAsBefore) {
    PictureParams p = Small(FractalKind::MandelbrotSet, 64, 48);
    p.density = 0.1;  // written as 0.1, the shortest text that reads back
    p.transfer = Transfer::Log;
    p.distance = true;
    p.autoDepth = false;
    p.depth = 12.5;
    p.shade = 0;
    p.samples = 8;
    const std::string text = picture::ToText(p);
    for (const char* line : {"\ndensity=0.1\n", "\ntransfer=log\n", "\ndistance=1\n", "\ndepth=12.5\n", "\nshade=0\n",
                             "\nsamples=8\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    const auto r = picture::ParseText(text);
    ASSERT_TRUE(r.params) << r.error;
    EXPECT_EQ(*r.params, p);
    // A picture of before: no transfer, distance or samples lines.
    PictureParams old = Small(FractalKind::MandelbrotSet, 64, 48);
    old.density = 7;
    const std::string oldText = picture::ToText(old);
    for (const char* key : {"transfer=", "distance=", "depth=", "shade=", "samples="})
        EXPECT_EQ(oldText.find(key), std::string::npos) << key;
    const auto o = picture::ParseText(oldText);
    ASSERT_TRUE(o.params);
    EXPECT_EQ(o.params->transfer, Transfer::Linear);
    EXPECT_EQ(o.params->samples, 1);
    EXPECT_FALSE(o.params->distance);
}

}  // namespace
}  // namespace veltrin
