/*
 * Computes two fractal images pixel by pixel. Each public function fills a View and passes it,
 * with a lambda that counts iterations at a point, to the shared Draw loop, which turns each count
 * into a palette colour. Nothing is cached, so each call computes the whole image again.
 */
#include "ui/main/AboutPictures.h"

#include <algorithm>

#include "engine/Coloring.h"
#include "engine/Kernels.h"
#include "engine/Mapping.h"
#include "engine/View.h"

namespace veltrin::ui {

namespace {
template <typename Count>
QImage Draw(int width, int height, const View& v, Count count) {
    RampPalette ramp{};
    BuildRampPalette(ramp);
    QImage img(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    constexpr std::int16_t kLimit = 256;
    // A side of one pixel shows the view's first edge.
    const int w = std::max(img.width(), 2), h = std::max(img.height(), 2);
    for (int y = 0; y < img.height(); ++y) {
        const double py = PixelToPlane(v.yMin, v.yMax, y, h);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double px = PixelToPlane(v.xMin, v.xMax, x, w);
            // Neighbouring counts land 7 entries apart: 10 takes entry 70, and 256 takes 1792, so
            // counts from 0 to the limit never wrap.
            const PalEntry e = ramp[static_cast<std::size_t>(count(px, py, kLimit)) * 7 % 2048];
            line[x] = qRgb(e.red, e.green, e.blue);
        }
    }
    return img;
}
}  // namespace

QImage AboutMandelbrot(int width, int height) {
    View v;
    // Both axes span 2.8, so an image that isn't square shows the set stretched.
    v.xMin = -2.1;
    v.xMax = 0.7;
    v.yMin = -1.4;
    v.yMax = 1.4;
    return Draw(width, height, v, [](double px, double py, std::int16_t l) { return MandelbrotCount(px, py, l); });
}

QImage AboutJulia(int width, int height) {
    // The start-up Julia view of the start-up constant.
    View v;
    v.kind = FractalKind::JuliaSet;
    ResetView(v);
    // Capturing v by reference works because Draw finishes before v goes out of scope.
    return Draw(width, height, v, [&v](double px, double py, std::int16_t l) { return JuliaCount(v.cx, v.cy, px, py, l); });
}

}  // namespace veltrin::ui
