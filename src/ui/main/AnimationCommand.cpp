// Create Animation: a series of Julia frames written as numbered BMP files.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

#include "platform/FrameWriter.h"
#include "ui/main/ExploreCommands.h"
#include "ui/main/FracWindow.h"
#include "platform/LocaleNumbers.h"
#include "ui/main/ProgressPanel.h"
#include "texts/Texts.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::T;

void FracWindow::CreateAnimation() {
    if (!platform::IsNumber(ui.nbFrames->text())) {
        Message(T(texts::kBadFrames), texts::MessageStyle::Critical);
        return;
    }
    if (!platform::IsNumber(ui.inputStep->text())) {
        Message(T(texts::kBadStep), texts::MessageStyle::Critical);
        return;
    }
    if (!platform::IsNumber(ui.animSpeed->text())) {
        Message(T(texts::kBadSpeed), texts::MessageStyle::Critical);
        return;
    }

    const double frames = *platform::ParseNumber(ui.nbFrames->text());
    const auto cx0 = platform::ParseNumber(ui.CxInput->currentText());
    const auto cy0 = platform::ParseNumber(ui.CyInput->currentText());

    ui.OptJulia->setChecked(true);  // exclusive: deselects "Mandelbrot Set"
    const bool wasStopped = state_.renderStopped;
    PrepareRender();
    // Without a number in Cx or Cy no frame constant can be computed: the
    // preparation has said so, and nothing is rendered or written.
    if (!cx0 || !cy0) {
        state_.renderStopped = wasStopped;
        return;
    }

    state_.animating = true;
    const ExploreCommands::AnimationScope recordFrames(*explore_);
    const double t0 = Seconds();
    // Frames reach the disk on other threads while the next one renders.
    platform::FrameWriter writer;
    auto failed = [&](const std::optional<platform::FrameWriter::Failure>& f) {
        if (!f) return false;
        ReportFrameFailure(f->path, f->reason);
        state_.animating = false;
        return true;
    };
    // A 64-bit counter: even a count far beyond 16 bits only ends by Stop.
    for (long long i = 1; static_cast<double>(i) <= frames; ++i) {
        RunRender();

        // Read now: the step may have been edited while the frame rendered.
        const auto step = platform::ParseNumber(ui.inputStep->text());
        if (step) {
            state_.juliaCx = *cx0 + *step * static_cast<double>(i);
            state_.juliaCy = *cy0 + *step * static_cast<double>(i);
        }

        if (!SubmitAnimationFrame(writer, i)) {
            writer.Finish();
            state_.animating = false;
            return;
        }
        if (failed(writer.FirstFailure())) return;

        const int percent = static_cast<int>(std::floor(100.0 * (static_cast<double>(i) / frames)));
        ui.progressAnim->SetValue(percent);
        ui.progressAnim->SetCaption(QString::number(percent));

        if (!step) {
            // The frame just drawn is kept; the next one has no constant.
            if (failed(writer.Finish())) return;
            Message(T(texts::kBadStep), texts::MessageStyle::Critical);
            state_.animating = false;
            return;
        }
        if (state_.renderStopped) break;
    }
    if (failed(writer.Finish())) return;
    const double elapsed = Seconds() - t0;
    const long long whole = elapsed > 0 ? static_cast<long long>(elapsed) : 0;
    Message(T(texts::kAnimationComplete) + QString::number(whole) + T(texts::kSecondsSuffix), texts::MessageStyle::Ok);
    state_.animating = false;
}

bool FracWindow::SubmitAnimationFrame(platform::FrameWriter& writer, long long i) {
    const QString output = ui.inputOut->text();
    const QString name =
        output + (i < 10 ? QStringLiteral("0") : QString()) + QString::number(i) + T(texts::kFrameExtension);
    // Frames go into the start-up folder, whatever the current directory is.
    const QString path = QDir(QString::fromStdString(state_.startDir)).filePath(name);

    if (output.isEmpty()) {
        ReportFrameFailure(path, T(texts::kOutputNameEmpty));
        return false;
    }
    if (output.contains(QLatin1Char('/')) || output.contains(QLatin1Char('\\'))) {
        // A separator would write outside the start-up folder, or into a
        // folder that may not exist.
        ReportFrameFailure(path, T(texts::kOutputNameSeparator));
        return false;
    }
    writer.Submit(render_->Image(), path);
    return true;
}

void FracWindow::ReportFrameFailure(const QString& path, const QString& reason) {
    Message(T(texts::kCannotSaveFrame) + QDir::toNativeSeparators(path) + QLatin1Char('\r') + reason,
            texts::MessageStyle::Critical);
}

}  // namespace veltrin::ui
