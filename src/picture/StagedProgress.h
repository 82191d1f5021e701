#pragma once

#include <optional>
#include <string>

#include "deep/DeepPicture.h"

namespace veltrin::picture {

// The progress of one piece of work in stages (a deep view's reference orbit,
// then its table, then its pixels), as every progress display shows it: the
// stage, the fraction of it done, and once the stage has run kSettleSeconds,
// the time it has left at its pace so far. Times are monotonic seconds
// given by the caller, so it is tested with no clock. A zoom video reports
// its strips and frames through the same stages.
class StagedProgress {
public:
    static constexpr double kSettleSeconds = 2;

    // Starts anew: nothing done, no stage yet; the first report starts the
    // clock. A default-made one is started.
    void Start();
    // The stage and its fraction 0 .. 1. A new stage, or a fraction below the
    // last one (the work began again), starts the stage's clock.
    void Report(DeepStage stage, double fraction, double now);

    DeepStage Stage() const { return stage_; }
    double Fraction() const { return fraction_; }
    // The fraction as a whole percentage, truncated, 0 .. 100.
    int Percent() const;
    // The stage's time left, once it has run kSettleSeconds and done some of
    // its work; nothing before.
    std::optional<double> SecondsLeft(double now) const;
    // "Orbit 45%" or "45%" (the pixels).
    std::string StageCaption() const;
    // The same, then ", 2 min 10 s left" once the time left is known.
    std::string Caption(double now) const;
    // ", 2 min 10 s left" once the time left is known, else empty.
    std::string TimeLeftSuffix(double now) const;

private:
    DeepStage stage_ = DeepStage::Pixels;
    double fraction_ = 0;
    double stageStart_ = 0;
    double lastReport_ = 0;
    bool started_ = false;
};

// A duration in whole units, rounded to the nearest second and at least
// one: "45 s", "2 min 10 s", "1 h 5 min".
std::string DurationText(double seconds);
// "2 min 10 s left".
std::string TimeLeftText(double seconds);
// The stage's name before its percentage; empty for the pixels.
std::string StageName(DeepStage stage);

}  // namespace veltrin::picture
