#include "ui/main/AnimationRun.h"

#include "engine/View.h"

#include <QDir>
#include <cmath>

#include "files/ScopeExit.h"
#include "picture/PictureFile.h"
#include "platform/FrameWriter.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::T;

FramePath FrameFile(const QString& folder, const QString& output, long long i) {
    const QString name = output + QString::fromStdString(picture::FrameNumber(i)) + T(texts::kFrameExtension);
    FramePath f{QDir(folder).filePath(name), {}};
    if (output.isEmpty()) {
        f.refusal = T(texts::kOutputNameEmpty);
    } else if (output.contains(QLatin1Char('/')) || output.contains(QLatin1Char('\\'))) {
        // A separator would write outside the start-up folder, or into a
        // folder that may not exist.
        f.refusal = T(texts::kOutputNameSeparator);
    }
    return f;
}

void RunAnimation(EngineState& s, const AnimationHost& host, const AnimationPlan& plan) {
    s.animating = true;
    const files::ScopeExit done([&s] { s.animating = false; });
    const double t0 = host.seconds();
    auto frameFault = [&](const QString& path, const QString& reason) {
        if (!host.windowClosed()) {
            host.message(platform::FileFault(texts::kCannotSaveFrame, path, reason), texts::MessageStyle::Critical);
        }
    };
    // Frames reach the disk on other threads while the next one renders.
    platform::FrameWriter writer;
    auto failed = [&](const std::optional<platform::FrameWriter::Failure>& f) {
        if (f) frameFault(f->path, f->reason);
        return f.has_value();
    };
    // A 64-bit counter: even a count far beyond 16 bits only ends by Stop.
    for (long long i = 1; static_cast<double>(i) <= plan.count; ++i) {
        host.renderFrame();

        // Read now: the step may have been edited while the frame rendered.
        const std::optional<double> step = host.currentStep();
        if (step) {
            s.juliaCx = FrameConstant(plan.cx0, *step, i);
            s.juliaCy = FrameConstant(plan.cy0, *step, i);
        }

        const FramePath frame = FrameFile(plan.folder, host.outputName(), i);
        if (!frame.refusal.isEmpty()) {
            frameFault(frame.path, frame.refusal);
            writer.Finish();  // the frames before it are still written
            return;
        }
        writer.Submit(host.picture(), frame.path);
        if (failed(writer.FirstFailure())) return;

        host.showProgress(static_cast<int>(std::floor(100.0 * (static_cast<double>(i) / plan.count))));

        if (!step) {
            // The frame just drawn is kept; the next one has no constant.
            if (failed(writer.Finish())) return;
            if (!host.windowClosed()) host.message(T(texts::kBadStep), texts::MessageStyle::Critical);
            return;
        }
        if (s.renderStopped) break;
    }
    if (failed(writer.Finish())) return;
    // Closing the main window ends the program: the frames written so far
    // stay, and no box is left for the user to answer.
    if (host.windowClosed()) return;
    const double elapsed = host.seconds() - t0;
    const long long whole = elapsed > 0 ? static_cast<long long>(elapsed) : 0;
    host.message(T(texts::kAnimationComplete) + QString::number(whole) + T(texts::kSecondsSuffix),
                 texts::MessageStyle::Ok);
}

}  // namespace veltrin::ui
