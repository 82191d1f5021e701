#include <gtest/gtest.h>

#include "picture/StagedProgress.h"

namespace veltrin {
namespace {

using picture::StagedProgress;

TEST(StagedProgress, TheTimeLeftComesOnceAStageHasRunTwoSecondsAtItsPace) {
    StagedProgress p;
    p.Report(DeepStage::Reference, 0, 100);
    p.Report(DeepStage::Reference, 0.1, 101.9);
    EXPECT_FALSE(p.SecondsLeft(101.9)) << "before two seconds";
    EXPECT_EQ(p.Caption(101.9), "Orbit 10%");
    p.Report(DeepStage::Reference, 0.25, 102.5);
    ASSERT_TRUE(p.SecondsLeft(102.5));
    EXPECT_DOUBLE_EQ(*p.SecondsLeft(102.5), 7.5);  // 2.5 s for a quarter
    EXPECT_DOUBLE_EQ(*p.SecondsLeft(104.5), 5.5) << "counts down between reports";
    EXPECT_EQ(p.Caption(102.5), "Orbit 25%, 8 s left");

    // A new stage has a pace of its own.
    p.Report(DeepStage::Table, 0.5, 103);
    EXPECT_FALSE(p.SecondsLeft(103));
    EXPECT_EQ(p.Caption(103), "Table 50%");
    p.Report(DeepStage::Pixels, 0.001, 104);
    p.Report(DeepStage::Pixels, 0.4, 334);
    EXPECT_EQ(p.Caption(334), "40%, 5 min 45 s left");
    EXPECT_EQ(p.StageCaption(), "40%");
    // Work that begins again (a fraction going back) starts its clock again,
    // and a finished stage has nothing left to say.
    p.Report(DeepStage::Pixels, 0.1, 335);
    EXPECT_FALSE(p.SecondsLeft(336));
    p.Report(DeepStage::Pixels, 1, 400);
    EXPECT_FALSE(p.SecondsLeft(400));
    EXPECT_EQ(p.Caption(400), "100%");
    p.Start();
    EXPECT_EQ(p.Caption(400), "0%");
    EXPECT_FALSE(p.SecondsLeft(1000)) << "nothing reported since the start";
}

TEST(StagedProgress, DurationsInWholeUnits) {
    const std::pair<double, const char*> cases[] = {
        {0, "1 s"},           {0.4, "1 s"},          {44.6, "45 s"},          {59.4, "59 s"},
        {59.6, "1 min 0 s"},  {130, "2 min 10 s"},   {3599.4, "59 min 59 s"}, {3600, "1 h 0 min"},
        {3900, "1 h 5 min"},  {90061, "25 h 1 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(picture::DurationText(seconds), text) << seconds;
    EXPECT_EQ(picture::TimeLeftText(130), "2 min 10 s left");
}

}  // namespace
}  // namespace veltrin
