// Create Animation: a series of Julia frames written as numbered BMP files.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>

#include "ui/main/AnimationRun.h"
#include "ui/main/FracWindow.h"
#include "platform/LocaleNumbers.h"
#include "ui/main/ProgressPanel.h"
#include "texts/Texts.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::T;

void FracWindow::SetAnimationTexts(const QString& frames, const QString& outputName) {
    ui_.framesField->setText(frames);
    ui_.outputField->setText(outputName);
}

void FracWindow::CreateAnimation() {
    if (!platform::IsNumber(ui_.framesField->text())) {
        Message(T(texts::kBadFrames), texts::MessageStyle::Critical);
        return;
    }
    if (!platform::IsNumber(ui_.stepField->text())) {
        Message(T(texts::kBadStep), texts::MessageStyle::Critical);
        return;
    }
    if (!platform::IsNumber(ui_.speedField->text())) {
        Message(T(texts::kBadSpeed), texts::MessageStyle::Critical);
        return;
    }

    const double frames = *platform::ParseNumber(ui_.framesField->text());
    const auto cx0 = platform::ParseNumber(ui_.cxField->currentText());
    const auto cy0 = platform::ParseNumber(ui_.cyField->currentText());

    ui_.juliaOption->setChecked(true);  // exclusive: deselects "Mandelbrot Set"
    const bool wasStopped = state_.renderStopped;
    PrepareRender();
    // Without a number in Cx or Cy no frame constant can be computed: the
    // preparation has said so, and nothing is rendered or written.
    if (!cx0 || !cy0) {
        state_.renderStopped = wasStopped;
        return;
    }

    // The frames are recorded in the view history as one set.
    const RenderActivity::Animation animation(activity_);
    AnimationHost host;
    host.renderFrame = [this] { RunRender(); };
    host.currentStep = [this] { return platform::ParseNumber(ui_.stepField->text()); };
    host.outputName = [this] { return ui_.outputField->text(); };
    host.showProgress = [this](int percent) {
        ui_.animationProgress->SetValue(percent);
        ui_.animationProgress->SetCaption(QString::number(percent));
    };
    host.picture = [this]() -> const QImage& { return render_->Image(); };
    // Closing the main window hides it and ends the program.
    host.windowClosed = [this, shown = isVisible()] { return shown && !isVisible(); };
    host.message = [this](const QString& text, texts::MessageStyle style) { Message(text, style); };
    host.seconds = [this] { return services_.clock->Seconds(); };
    RunAnimation(state_, host, {frames, *cx0, *cy0, QString::fromStdString(state_.startDir)});
}

}  // namespace veltrin::ui
