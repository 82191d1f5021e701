#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "DiveFixtures.h"
#include "video/Frame.h"
#include "video/FrameQueue.h"
#include "video/PlanFile.h"
#include "video/WorkFolder.h"

namespace veltrin::video {
namespace {

namespace fs = std::filesystem;

// A short dive at 192 x 108 with all its strips, shared by the tests.
class DiveFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(
            (fs::temp_directory_path() / ("veltrin-frames-" + std::to_string(::getpid()))).string());
        fs::remove_all(*dir_);
        DiveSettings s = test::DiveTo("flake.kfr", 300, 192, 108);
        s.radius = "1e-6";
        s.fps = 10;
        s.samples = 2;
        std::atomic<bool> cancel{false};
        plan_ = new Plan;
        ASSERT_EQ(WritePlan(s, *dir_, false, cancel, {}, plan_).status, 0);
        ASSERT_EQ(RenderStrips(*dir_, std::nullopt, 2, cancel, {}).status, 0);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete plan_;
    }
    FrameAssembler Assembler() const { return {*plan_, *dir_, StripPartHash(plan_->strip), DiveColouring{}, 2}; }

    // Frame k's row index g of a pixel at distance d from the centre is base - V log2 d.
    static double Base(std::int64_t k) {
        const StripPart& s = plan_->strip;
        const double l2r = std::log2(std::stod(plan_->frame.frameRadii[static_cast<std::size_t>(k)]));
        return (static_cast<double>(s.topExponent) - (1 + l2r - std::log2(s.height - 1.0))) * s.rows;
    }

    static std::string* dir_;
    static Plan* plan_;
};
std::string* DiveFrames::dir_ = nullptr;
Plan* DiveFrames::plan_ = nullptr;

// The mean colour difference, over the circle's angles, between texel row
// g + 1/2 and row g - 1/2 of frame k, read through the frame's own sampling;
// *offLine: the largest distance of the colour on the circle itself from the
// two rows' mean (0 where the rows are interpolated across it).
double Across(FrameAssembler& a, const StripPart& s, std::int64_t k, double base, double g, double* offLine = nullptr) {
    double sum = 0;
    std::string error;
    for (int u = 0; u < s.columns; ++u) {
        const double theta = 2 * M_PI * (u + 0.5) / s.columns;
        double in[3], out[3], on[3];
        for (const auto& [row, rgb] : {std::pair{g - 0.5, out}, std::pair{g + 0.5, in}, std::pair{g, on}}) {
            const double d = std::exp2((base - row) / s.rows);
            EXPECT_TRUE(a.SampleLinear(k, (s.width - 1) / 2.0 + d * std::cos(theta),
                                       (s.height - 1) / 2.0 + d * std::sin(theta), rgb, error))
                << error;
        }
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(in[c] - out[c]);
            if (offLine) *offLine = std::max(*offLine, std::abs(on[c] - (in[c] + out[c]) / 2));
        }
    }
    return sum / s.columns;
}

TEST(DiveColouring, PlanTextReadsBackWhatWasResolved) {
    DiveColouring d;
    d.style.distance = true;
    d.style.density = 392.67379144728477;  // an automatic density, not a whole number
    d.style.transfer = Transfer::Log;
    d.style.depth = 1.0078125;
    d.style.shade = 0.7;
    const DiveColouring back = ColouringFromText(ColouringText(d));
    EXPECT_TRUE(back.style.distance);
    EXPECT_EQ(back.mode, ColorMode::SmoothColors);
    EXPECT_EQ(back.style.density, d.style.density);
    EXPECT_EQ(back.style.transfer, d.style.transfer);
    EXPECT_EQ(back.style.depth, d.style.depth);
    EXPECT_EQ(back.style.shade, d.style.shade);
    // Plans written before the distance shading, and parts that cannot be
    // read (they keep the defaults rather than failing the frames).
    const DiveColouring older = ColouringFromText("smooth:16:log");
    EXPECT_FALSE(older.style.distance);
    EXPECT_EQ(older.style.density, 16);
    EXPECT_EQ(older.style.transfer, Transfer::Log);
    const DiveColouring bad = ColouringFromText("distance:0:sideways:-1:7");
    EXPECT_EQ(bad.style.density, DiveColouring{}.style.density);
    EXPECT_EQ(bad.style.depth, DiveColouring{}.style.depth);
    EXPECT_EQ(bad.style.shade, DiveColouring{}.style.shade);
    EXPECT_EQ(ColouringText(ColouringFromText("true")), "true");
}

TEST(DiveColouring, LinearLightToSrgbRoundsAsLroundAndRefusesNoNumber) {
    // The reference: linear light to 16 bits by std::lround, then the sRGB curve.
    auto reference = [](double l) {
        const double x = static_cast<double>(std::lround(std::clamp(l, 0.0, 1.0) * 65535)) / 65535.0;
        const double c = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
        return static_cast<std::uint8_t>(std::lround(c * 255));
    };
    for (int i = 0; i < 65535; ++i) {
        // Around every half step, where the rounding decides.
        const double half = (i + 0.5) / 65535;
        for (const double l : {half, std::nextafter(half, 0.0), std::nextafter(half, 1.0), i / 65535.0})
            ASSERT_EQ(LinearToSrgb8(l), reference(l)) << l;
    }
    EXPECT_EQ(LinearToSrgb8(-0.5), 0);
    EXPECT_EQ(LinearToSrgb8(7), 255);
    EXPECT_EQ(LinearToSrgb8(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST_F(DiveFrames, NoSeamAtStripBoundaries) {
    const StripPart& s = plan_->strip;
    FrameAssembler a = Assembler();
    int checked = 0;
    // Every tenth frame, each boundary that lies between 3 pixels and the
    // frame's edge. The first strips hold the whole set's edge, whose
    // colours change from row to row more than any seam would (at strip 5,
    // the row pair before the boundary differs as much as the boundary's):
    // the circles are taken from strip 6 on, where the dive's views are.
    for (std::int64_t k = 0; k < plan_->frame.frames; k += 10) {
        const double base = Base(k);
        for (int m = 6; m < s.strips; ++m) {
            const double g = m * static_cast<double>(s.rows) - 0.5;  // between strip m - 1 and strip m
            const double d = std::exp2((base - g) / s.rows);
            if (d < 3 || d > s.height / 2.0) continue;
            std::vector<double> near;
            for (int i = 1; i <= 4; ++i)
                for (const int sign : {-1, 1}) near.push_back(Across(a, s, k, base, g + sign * i));
            std::nth_element(near.begin(), near.begin() + 4, near.end());
            const double median = (near[4] + *std::max_element(near.begin(), near.begin() + 4)) / 2;
            double offLine = 0;
            EXPECT_LE(Across(a, s, k, base, g, &offLine), 1.5 * median + 1e-6) << "frame " << k << ", boundary " << m;
            // Between the last row of one strip and the first of the next, bilinear as anywhere.
            EXPECT_LT(offLine, 1e-4) << "frame " << k << ", boundary " << m;
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);
}

TEST_F(DiveFrames, NoFlickerAtConstantSpeed) {
    FrameAssembler a = Assembler();
    const DiveCurve curve = CurveOf(plan_->strip, plan_->frame);
    std::vector<double> luma;
    std::vector<std::uint8_t> rgb;
    std::string error;
    // The frames between the two ramps.
    const auto first = static_cast<std::int64_t>(std::ceil(curve.ease * plan_->frame.fps));
    const auto last = static_cast<std::int64_t>((curve.motion - curve.ease) * plan_->frame.fps);
    ASSERT_GT(last - first, 20);
    for (std::int64_t k = first; k <= last; ++k) {
        ASSERT_TRUE(a.Assemble(k, rgb, error)) << error;
        double y = 0;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            y += 0.2126 * rgb[i] + 0.7152 * rgb[i + 1] + 0.0722 * rgb[i + 2];
        luma.push_back(y / (rgb.size() / 3) / 255);
        // Never the whole dive: the strips of one frame, log2 hypot(W, H) + 1
        // and the two that the centre's samples and the rounding reach.
        EXPECT_LE(a.Held(), 11u);
    }
    for (std::size_t i = 1; i + 1 < luma.size(); ++i)
        EXPECT_LE(std::abs(luma[i] - (luma[i - 1] + luma[i + 1]) / 2), 0.01) << "frame " << first + i;
}

TEST_F(DiveFrames, SameFrameOnEveryRunAndThreadCount) {
    FrameAssembler one = Assembler();
    FrameAssembler many(*plan_, *dir_, StripPartHash(plan_->strip), DiveColouring{}, 0);
    std::vector<std::uint8_t> a, b;
    std::string error;
    const std::int64_t k = plan_->frame.frames / 2;
    ASSERT_TRUE(one.Assemble(k, a, error) && many.Assemble(k, b, error)) << error;
    EXPECT_EQ(a, b);
    // A damaged strip is named, not drawn.
    const auto [first, last] = one.StripsOf(k);
    fs::resize_file(StripPath(*dir_, first), 100);
    FrameAssembler fresh = Assembler();
    EXPECT_FALSE(fresh.Assemble(k, a, error));
    EXPECT_NE(error.find(StripPath(*dir_, first)), std::string::npos) << error;
    std::atomic<bool> cancel{false};
    ASSERT_EQ(RenderStrips(*dir_, std::nullopt, 2, cancel, {}).status, 0);
}


// A dive of the given depth at 64 x 36, its strips rendered, in its own folder.
struct SmallDive {
    std::string dir;
    Plan plan;
    SmallDive(const std::string& name, const std::string& radius) {
        dir = (fs::temp_directory_path() / ("veltrin-" + name + "-" + std::to_string(::getpid()))).string();
        fs::remove_all(dir);
        DiveSettings s = test::DiveTo("flake.kfr", 300, 64, 36);
        s.radius = radius;
        s.fps = 6;
        s.samples = 2;
        std::atomic<bool> cancel{false};
        EXPECT_EQ(WritePlan(s, dir, false, cancel, {}, &plan).status, 0);
        EXPECT_EQ(RenderStrips(dir, std::nullopt, 2, cancel, {}).status, 0);
    }
    ~SmallDive() { fs::remove_all(dir); }
};

TEST(DiveMemory, FramesHoldNoMoreForALongerDive) {
    std::size_t peak[2] = {0, 0};
    int strips[2] = {0, 0};
    const char* radius[2] = {"1e-3", "1e-15"};
    for (int i = 0; i < 2; ++i) {
        const SmallDive dive(i == 0 ? "short" : "long", radius[i]);
        FrameAssembler a(dive.plan, dive.dir, StripPartHash(dive.plan.strip), DiveColouring{}, 2);
        std::vector<std::uint8_t> rgb;
        std::string error;
        for (std::int64_t k = 0; k < a.Frames(); ++k) ASSERT_TRUE(a.Assemble(k, rgb, error)) << error;
        peak[i] = a.PeakBytes();
        strips[i] = dive.plan.strip.strips;
        // Bounded by the frame size alone: the strips from the frame's
        // corner in to its nearest sample (a quarter pixel off both axes of
        // the centre), one an octave, the one read ahead and one more where
        // a frame's radius rounds; each at most its counts twice over (the
        // file and the channels) and its colours while it is read; and the
        // samples' geometry.
        const StripPart& s = dive.plan.strip;
        const double octaves = std::log2(std::hypot(s.width, s.height) / 2 / (0.25 * std::sqrt(2.0)));
        const std::size_t texels = static_cast<std::size_t>(s.columns) * static_cast<std::size_t>(s.rows);
        const std::size_t bound = static_cast<std::size_t>(std::ceil(octaves) + 2) * texels * (2 * 8 + 4) +
                                  static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4 * 16;
        EXPECT_LE(peak[i], bound) << radius[i];
        EXPECT_GT(peak[i], 0u);
    }
    ASSERT_GT(strips[1], 3 * strips[0]);
    EXPECT_LE(peak[1], peak[0]);
}

TEST(FrameQueue, WritesEveryFrameInOrderHoldingAFewAndReportsAFailedWrite) {
    const std::string dir = (fs::temp_directory_path() / ("veltrin-queue-" + std::to_string(::getpid()))).string();
    fs::remove_all(dir);
    VideoSpec settings;
    settings.path = dir;
    settings.format = VideoFormat::Folder;
    settings.width = 4;
    settings.height = 2;
    {
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(settings, error)) << error;
        FrameQueue queue(writer, 2);
        std::vector<std::uint8_t> rgb;
        for (std::int64_t k = 0; k < 12; ++k) {
            rgb.assign(4 * 2 * 3, static_cast<std::uint8_t>(k));
            ASSERT_TRUE(queue.Push(k, rgb, error)) << error;
        }
        ASSERT_TRUE(queue.Drain(error)) << error;
        EXPECT_LE(queue.PeakHeld(), 3u);  // two waiting and the one being written
        queue.Stop();
        ASSERT_TRUE(writer.Finish(error)) << error;
        for (std::int64_t k = 0; k < 12; ++k) {
            png_image png{};
            png.version = PNG_IMAGE_VERSION;
            ASSERT_TRUE(png_image_begin_read_from_file(&png, FrameFile(dir, k).c_str())) << FrameFile(dir, k);
            png.format = PNG_FORMAT_RGB;
            std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(png));
            ASSERT_TRUE(png_image_finish_read(&png, nullptr, back.data(), 0, nullptr));
            EXPECT_EQ(back, std::vector<std::uint8_t>(4 * 2 * 3, static_cast<std::uint8_t>(k))) << "frame " << k;
        }
    }
    fs::remove_all(dir);
    {
        // The folder goes away under the writer: the failure comes back,
        // with the file's name, from a later push or the drain.
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(settings, error)) << error;
        fs::remove_all(dir);
        FrameQueue queue(writer, 2);
        std::vector<std::uint8_t> rgb;
        bool failed = false;
        for (std::int64_t k = 0; k < 8 && !failed; ++k) {
            rgb.assign(4 * 2 * 3, 0);
            failed = !queue.Push(k, rgb, error);
        }
        if (!failed) failed = !queue.Drain(error);
        EXPECT_TRUE(failed);
        EXPECT_NE(error.find(FrameFile(dir, 0)), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace veltrin::video
