#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

#include "engine/EngineState.h"
#include "texts/Texts.h"

namespace veltrin::ui {

// What Create Animation's frame loop needs from the window that runs it.
struct AnimationHost {
    std::function<void()> renderFrame;                   // one render with the settings prepared
    std::function<std::optional<double>()> currentStep;  // the step field, read now
    std::function<QString()> outputName;                 // the output field, read now
    std::function<void(int percent)> showProgress;
    std::function<const QImage&()> picture;              // the frame just drawn
    std::function<bool()> windowClosed;                  // the user closed the window meanwhile
    std::function<void(const QString&, texts::MessageStyle)> message;
    std::function<double()> seconds;                     // monotonic
};

// What one animation is: frames 1 .. count (count may be fractional), the
// Julia constant of frame 1, and the folder the numbered files go to.
struct AnimationPlan {
    double count = 0;
    double cx0 = 0, cy0 = 0;
    QString folder;  // the start-up folder
};

// Frame i's path, or why none can be made from the output name: frames are
// files of the folder, named output01.bmp, output02.bmp, ...
struct FramePath {
    QString path;
    QString refusal;  // empty when the path can be written
};
FramePath FrameFile(const QString& folder, const QString& output, long long i);

// Renders the frames one after the other, stepping the constant by the step
// read after each frame, and writes each one on background threads while the
// next renders, in order, none after one that failed. Ends with "Animation
// complete." unless a frame failed, the step stopped being a number, or the
// window was closed (then silently: the frames written so far stay).
void RunAnimation(EngineState& s, const AnimationHost& host, const AnimationPlan& plan);

}  // namespace veltrin::ui
