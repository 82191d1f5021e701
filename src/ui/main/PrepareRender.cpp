// Turns the main window's fields into the engine state the render loop
// uses, and readies the render window.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>

#include "ui/main/FracWindow.h"

#include "ui/main/ColouringTab.h"
#include "platform/LocaleNumbers.h"
#include "texts/Texts.h"
#include "platform/Window.h"
#include "platform/Widgets.h"
#include "ui/main/JuliaConstant.h"

namespace veltrin::ui {

using platform::T;

// Runs the checks in a fixed order, and the first one that fails shows its message and returns
// before the render window is touched. Fields are parsed into locals first, and the colouring is
// read last, once the view and limit are in the engine state.
void FracWindow::PrepareRender() {
    state_.renderStopped = false;

    // The cap is written back into the field, so the parse further down reads the capped number.
    // Text that is no number passes here and is refused there.
    const auto limit = platform::ParseNumber(ui_.maxIterField->text());
    if (limit && *limit > texts::kMaxIterCapValue) ui_.maxIterField->setText(T(texts::kMaxIterCap));

    // The index is -1 while nothing is chosen, and there would be no text to take a size from.
    if (ui_.resolutionList->currentIndex() < 0) {
        Message(T(texts::kChooseResolution), texts::MessageStyle::Information);
        return;
    }
    if (SelectedMode() == ColorMode::Colors256 && !PaletteChosen()) {
        Message(T(texts::kChoosePalette), texts::MessageStyle::Information);
        return;
    }

    const auto [width, height] = ResolutionOf(ui_.resolutionList->currentText());
    state_.resWidth = static_cast<std::int16_t>(width);
    state_.resHeight = static_cast<std::int16_t>(height);

    const auto iterations = platform::ParseNumber(ui_.maxIterField->text());
    if (!iterations) {
        Message(T(texts::kMaxIterNotNumber), texts::MessageStyle::Critical);
        return;
    }

    if (ui_.juliaOption->isChecked()) {
        const auto cx = platform::ParseNumber(ui_.cxField->currentText());
        if (!cx) {
            Message(T(texts::kCxNotNumber) + QLatin1Char('\r') + platform::DecimalHint(), texts::MessageStyle::Critical);
            return;
        }
        const auto cy = platform::ParseNumber(ui_.cyField->currentText());
        if (!cy) {
            Message(T(texts::kCyNotNumber) + QLatin1Char('\r') + platform::DecimalHint(), texts::MessageStyle::Critical);
            return;
        }
        // A null result means the pair is usable; otherwise it is the message to show. Both
        // constants are stored only after this, so a refused pair leaves the old ones in force.
        if (const char* fault = JuliaConstantFault(*cx, *cy)) {
            Message(T(fault), texts::MessageStyle::Critical);
            return;
        }
        state_.juliaCx = *cx;
        state_.juliaCy = *cy;
        // Asked only when the view isn't the start-up one, as after PictureCommands::Restore. Yes
        // sets the flag, so the block below also drops the stored location; No keeps both view and
        // location.
        if (!state_.zoomReset && Message(T(texts::kResetZoom), texts::MessageStyle::YesNo) == texts::kResultYes) {
            ResetJuliaView(state_);
            state_.zoomReset = true;
        }
        if (state_.zoomReset) {
            ResetJuliaView(state_);
            view_.location.reset();
        }
    } else if (ui_.mandelbrotOption->isChecked()) {
        if (!state_.zoomReset && Message(T(texts::kResetZoom), texts::MessageStyle::YesNo) == texts::kResultYes) {
            ResetMandelbrotView(state_);
            state_.zoomReset = true;
        }
        if (state_.zoomReset) {
            ResetMandelbrotView(state_);
            view_.location.reset();
        }
    }
    // A limit below the 16-bit range is clamped to -32768: like any limit of
    // 0 or less it draws every pixel with a count of 0.
    state_.maxIter = platform::ToInt16(*iterations);

    // Smooth Colors' density and the Colouring tab, after the checks the
    // window always made.
    if (!ReadColouring(true)) return;

    PrepareRenderWindow();
}

// With tell false the result is the same but no message appears. Nothing is stored until the last
// check has passed, so a false return leaves the previous settings whole.
bool FracWindow::ReadColouring(bool tell) {
    const ColouringTab::Read colouring = colouring_->Choice();
    if (!colouring.choice) {
        if (tell) Message(T(colouring.error), texts::MessageStyle::Critical);
        return false;
    }
    const ColouringChoice& c = *colouring.choice;
    // In other modes without distance the density text is not read, so a bad entry there cannot
    // stop a draw.
    if (SelectedMode() == ColorMode::SmoothColors || c.distance) {
        const auto density = platform::ParseNumber(ui_.densityField->text());
        if (!density || !DensityInRange(*density)) {
            if (tell) Message(T(texts::kBadDensity), texts::MessageStyle::Critical);
            return false;
        }
        smooth_.density = *density;
    }
    smooth_.transfer = c.transfer;
    smooth_.distance = c.distance;
    // With automatic depth the last depth stays in smooth_.
    if (!c.autoDepth) smooth_.depth = c.depth;
    smooth_.shade = c.shade;
    autoDensity_ = c.autoDensity;
    autoDepth_ = c.autoDepth;
    return true;
}

// Needs resWidth and resHeight already set, since the surface is sized from them.
void FracWindow::PrepareRenderWindow() {
    render_->PrepareSurface(state_.resWidth, state_.resHeight);
    // show() alone would leave a minimized window minimized.
    if (render_->isMinimized()) render_->showNormal();
    render_->show();
    platform::CenterOnScreen(render_);
    render_->raise();
}

}  // namespace veltrin::ui
