/*
 * Passes a render's progress, pixels and outcome to the main window. Ordinary views set the bar's
 * percentage directly; views drawn wide go through staged_, which turns timed stage reports into
 * one percentage and caption. KeepTransfer sizes the per-pixel buffers whose rows KeptIn then
 * hands out.
 */
#include "ui/main/WindowRenderHost.h"

#include <limits>

#include "picture/PictureRenderer.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/ProgressPanel.h"
#include "ui/render/RenderWindow.h"

namespace veltrin::ui {

using platform::T;

void WindowRenderHost::SetProgress(int percent) {
    if (DrawnWide(&view_)) {
        const double now = Seconds();
        staged_.Report(DeepStage::Pixels, percent / 100.0, now);
        ShowStaged(now);
        return;
    }
    // Renders report often; an unchanged percentage costs no repaint.
    if (percent == progress_.Value()) return;
    progress_.SetValue(percent);
    progress_.SetCaption(QString::number(progress_.Value()) + T(texts::kPercentSuffix));
}

void WindowRenderHost::BeginRender() { staged_.Start(); }

void WindowRenderHost::DeepProgress(DeepStage stage, double fraction) {
    const double now = Seconds();
    staged_.Report(stage, fraction, now);
    ShowStaged(now);
}

void WindowRenderHost::ShowStaged(double now) {
    // Both setters repaint only when what they show changes.
    progress_.SetValue(staged_.Percent());
    progress_.SetCaption(QString::fromStdString(staged_.Caption(now)));
}

void WindowRenderHost::DeepFailed(DeepOutcome outcome) {
    const char* why = picture::OutcomeText(picture::OutcomeOf(outcome));
    services_.messages->Show(T(why ? why : texts::kDrawFailed), texts::MessageStyle::Critical);
}

void WindowRenderHost::ShowDone() { SetProgress(100); }

void WindowRenderHost::SetPixels(int y, int x0, const std::uint32_t* colors, int n) {
    surface_.SetPixels(y, x0, colors, n);
}

void WindowRenderHost::PumpEvents() {
    services_.pump->Pump();
    if (pumped_) pumped_();
}

double WindowRenderHost::Seconds() { return services_.clock->Seconds(); }

// Gives null unless the whole run fits in one kept row. With a width of 640, y 2 and x0 10 start
// at 1290, while x0 600 with n 50 is refused.
double* WindowRenderHost::KeptIn(std::vector<double>& v, int y, int x0, int n) {
    if (v.empty() || y < 0 || y >= keptHeight_ || x0 < 0 || x0 + n > keptWidth_) return nullptr;
    return v.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(keptWidth_) + x0;
}

// Clears first, so switching off or an empty size makes KeptIn return null. NaN marks pixels not
// yet written.
void WindowRenderHost::KeepTransfer(bool on, bool distances, int width, int height) {
    kept_.clear();
    keptDe_.clear();
    keptWidth_ = keptHeight_ = 0;
    if (!on || width < 1 || height < 1) return;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    kept_.assign(n, std::numeric_limits<double>::quiet_NaN());
    if (distances) keptDe_.assign(n, std::numeric_limits<double>::quiet_NaN());
    keptWidth_ = width;
    keptHeight_ = height;
}

void WindowRenderHost::RenderComplete(double seconds) {
    if (onComplete_) onComplete_();
    ShowDone();  // before the message, which waits for the user
    // Whole seconds, rounded down: 12.9 shows 12; negative or NaN times show 0.
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    services_.messages->Show(T(texts::kRenderComplete) + QString::number(whole) + T(texts::kSecondsSuffix),
                             texts::MessageStyle::Information);
}

}  // namespace veltrin::ui
