#include "RenderFractal.h"

#include <vector>

#include "Kernels.h"
#include "Texts.h"

namespace veltrin {

int RowProgress(std::int16_t row, std::int16_t height) {
    const float p = static_cast<float>(row) / static_cast<float>(height) * 100.0f;
    return static_cast<int>(p);
}

std::string RenderCompleteText(double seconds) {
    const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
    return std::string(texts::kRenderComplete) + std::to_string(whole) + texts::kSecondsSuffix;
}

void RenderFractal(EngineState& s, RenderHost& host) {
    double t0 = 0;
    if (!s.animating) t0 = host.Seconds();

    std::vector<std::uint32_t> rowColors;
    const std::int16_t rowEnd = static_cast<std::int16_t>(s.resHeight - 1);
    for (s.pixRow = 1; s.pixRow <= rowEnd; ++s.pixRow) {
        s.planeY = s.yMin + s.pixRow * (s.yMax - s.yMin) / (s.resHeight - 1);
        const std::int16_t colEnd = static_cast<std::int16_t>(s.resWidth - 1);
        // Kind, mode and stop can only change inside the pump, so reading
        // them once per row is the same as reading them at every pixel.
        const FractalKind kind = host.Kind();
        const ColorMode mode = host.Mode();
        rowColors.clear();
        bool progressShown = false;
        for (s.pixCol = 1; s.pixCol <= colEnd; ++s.pixCol) {
            if (s.renderStopped) {
                host.SetPixels(s.pixRow, 1, rowColors.data(), static_cast<int>(rowColors.size()));
                return;
            }
            if (!progressShown) {
                host.SetProgress(RowProgress(s.pixRow, s.resHeight));
                progressShown = true;
            }
            s.planeX = s.xMin + s.pixCol * (s.xMax - s.xMin) / (s.resWidth - 1);
            const std::int16_t n = kind == FractalKind::MandelbrotSet
                                       ? MandelbrotCount(s.planeX, s.planeY, s.maxIter)
                                       : JuliaCount(s.juliaCx, s.juliaCy, s.planeX, s.planeY, s.maxIter);
            rowColors.push_back(PixelColor(s, mode, n, s.maxIter));
        }
        host.SetPixels(s.pixRow, 1, rowColors.data(), static_cast<int>(rowColors.size()));
        host.PumpEvents();
    }

    if (s.animating) return;
    host.ShowMessage(RenderCompleteText(host.Seconds() - t0), texts::kStyleInformation);
    s.renderStopped = true;
}

}  // namespace veltrin
