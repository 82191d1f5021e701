#include "ui/main/AboutPictures.h"

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/Kernels.h"
#include "texts/Texts.h"

namespace veltrin::ui {

namespace {
template <typename Count>
QImage Draw(int width, int height, double xMin, double xMax, double yMin, double yMax, Count count) {
    EngineState ramp{};
    BuildRampPalette(ramp);
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    constexpr std::int16_t kLimit = 256;
    for (int y = 0; y < img.height(); ++y) {
        const double py = yMin + y * (yMax - yMin) / std::max(img.height() - 1, 1);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double px = xMin + x * (xMax - xMin) / std::max(img.width() - 1, 1);
            const PalEntry e = ramp.truePalette[static_cast<std::size_t>(count(px, py, kLimit)) * 7 % 2048];
            line[x] = qRgb(e.red, e.green, e.blue);
        }
    }
    return img;
}
}  // namespace

QImage AboutMandelbrot(int width, int height) {
    return Draw(width, height, -2.1, 0.7, -1.4, 1.4,
                [](double px, double py, std::int16_t l) { return MandelbrotCount(px, py, l); });
}

QImage AboutJulia(int width, int height) {
    // Starting values from -1.5 to 1.5: the kernel adds c to the point.
    constexpr double cx = texts::kDefaultCx, cy = texts::kDefaultCy;
    return Draw(width, height, -1.5 - cx, 1.5 - cx, -1.5 - cy, 1.5 - cy,
                [](double px, double py, std::int16_t l) { return JuliaCount(cx, cy, px, py, l); });
}

}  // namespace veltrin::ui
