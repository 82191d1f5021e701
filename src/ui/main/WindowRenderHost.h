#pragma once

#include "engine/RenderFractal.h"
#include "platform/Services.h"

namespace veltrin::ui {

struct FracControls;
class RenderWindow;

// What the render loop sees of the main window: the kind and colouring
// options, the progress panel, the render window's surface, the event pump,
// the clock, and the message when a render completes.
class WindowRenderHost final : public RenderHost {
public:
    WindowRenderHost(const FracControls& controls, RenderWindow& surface, platform::Services services)
        : controls_(controls), surface_(surface), services_(services) {}

    FractalKind Kind() override;
    ColorMode Mode() override;
    void SetProgress(int percent) override;
    void SetPixels(int y, int x0, const std::uint32_t* colors, int n) override;
    void PumpEvents() override;
    double Seconds() override;
    void RenderComplete(double seconds) override;

private:
    const FracControls& controls_;
    RenderWindow& surface_;
    platform::Services services_;
};

}  // namespace veltrin::ui
