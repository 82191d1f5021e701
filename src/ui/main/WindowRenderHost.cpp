#include "ui/main/WindowRenderHost.h"

#include <QRadioButton>

#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/FracControls.h"
#include "ui/main/ProgressPanel.h"
#include "ui/render/RenderWindow.h"

namespace veltrin::ui {

using platform::T;

FractalKind WindowRenderHost::Kind() {
    return controls_.OptJulia->isChecked() ? FractalKind::JuliaSet : FractalKind::MandelbrotSet;
}

ColorMode WindowRenderHost::Mode() {
    if (controls_.ColBW->isChecked()) return ColorMode::BlackNWhite;
    if (controls_.Col16Ban->isChecked()) return ColorMode::Colors16Banded;
    if (controls_.Col16Fol->isChecked()) return ColorMode::Colors16Folded;
    if (controls_.Col256->isChecked()) return ColorMode::Colors256;
    return ColorMode::TrueColors;
}

void WindowRenderHost::SetProgress(int percent) {
    ProgressPanel& panel = *controls_.drawProgress;
    if (percent == panel.Value()) return;
    panel.SetValue(percent);
    panel.SetCaption(QString::number(panel.Value()) + QLatin1Char('%'));
}

void WindowRenderHost::SetPixels(int y, int x0, const std::uint32_t* colors, int n) {
    surface_.SetPixels(y, x0, colors, n);
}

void WindowRenderHost::PumpEvents() { services_.pump->Pump(); }

double WindowRenderHost::Seconds() { return services_.clock->Seconds(); }

void WindowRenderHost::RenderComplete(double seconds) {
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    services_.messages->Show(T(texts::kRenderComplete) + QString::number(whole) + T(texts::kSecondsSuffix),
                             texts::MessageStyle::Information);
}

}  // namespace veltrin::ui
