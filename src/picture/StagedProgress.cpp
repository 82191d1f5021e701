/*
 * Turns reports of a stage and its fraction into a percentage, an estimate of the time left and
 * the caption text. Report stores the latest state; the const methods only read it, so a caption
 * asked for between reports still counts down. Callers pass `now` from the same clock throughout.
 */
#include "picture/StagedProgress.h"

#include <algorithm>
#include <cmath>

#include "texts/Texts.h"

namespace veltrin::picture {

namespace {
// The catalogue's "%1", "%2" filled in, in order.
std::string Fill(std::string pattern, const std::string& a, const std::string& b = {}) {
    if (const std::size_t at = pattern.find("%1"); at != std::string::npos) pattern.replace(at, 2, a);
    if (const std::size_t at = pattern.find("%2"); at != std::string::npos) pattern.replace(at, 2, b);
    return pattern;
}
}  // namespace

void StagedProgress::Start() { *this = StagedProgress(); }

void StagedProgress::Report(DeepStage stage, double fraction, double now) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Compared before the fields below are overwritten, since it needs the previous report's stage
    // and fraction.
    if (!started_ || stage != stage_ || fraction < fraction_) stageStart_ = now;
    started_ = true;
    stage_ = stage;
    fraction_ = fraction;
    lastReport_ = now;
}

int StagedProgress::Percent() const { return std::clamp(static_cast<int>(fraction_ * 100), 0, 100); }

std::optional<double> StagedProgress::SecondsLeft(double now) const {
    const double ran = lastReport_ - stageStart_;
    // A zero fraction would divide by zero below, and a stage with a single report has no pace
    // yet.
    if (!started_ || now - stageStart_ < kSettleSeconds || fraction_ <= 0 || fraction_ >= 1 || ran <= 0) return {};
    // The pace of the stage so far, less the time since the last report.
    const double left = ran * (1 - fraction_) / fraction_ - (now - lastReport_);
    // Started at 10, 0.25 reported at 15, asked at 16: 5 * 0.75 / 0.25 - 1 = 14. An overdue report
    // stops at 0.
    return std::max(0.0, left);
}

std::string StagedProgress::TimeLeftSuffix(double now) const {
    const std::optional<double> left = SecondsLeft(now);
    return left ? texts::kProgressParts + TimeLeftText(*left) : std::string();
}

std::string StagedProgress::StageCaption() const {
    std::string c = StageName(stage_);
    if (!c.empty()) c += ' ';
    return c + std::to_string(Percent()) + texts::kPercentSuffix;
}

std::string StagedProgress::Caption(double now) const { return StageCaption() + TimeLeftSuffix(now); }

std::string DurationText(double seconds) {
    // Rounded before the unit is chosen, so 59.6 becomes 60 and shows as 1 minute 0 seconds.
    const long long s = std::max<long long>(1, std::llround(std::max(0.0, seconds)));
    if (s >= 3600) return Fill(texts::kTimeHours, std::to_string(s / 3600), std::to_string(s % 3600 / 60));
    if (s >= 60) return Fill(texts::kTimeMinutes, std::to_string(s / 60), std::to_string(s % 60));
    return Fill(texts::kTimeSeconds, std::to_string(s));
}

std::string TimeLeftText(double seconds) { return Fill(texts::kTimeLeft, DurationText(seconds)); }

std::string StageName(DeepStage stage) {
    switch (stage) {
        case DeepStage::Reference: return texts::kStageReference;
        case DeepStage::Table: return texts::kStageTable;
        case DeepStage::Pixels: break;
    }
    // Empty makes StageCaption leave out the space too.
    return {};
}

}  // namespace veltrin::picture
