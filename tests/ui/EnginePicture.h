#pragma once

// The picture the render loop must leave, computed straight from the
// scalar kernels and the colour rule, for comparing with what was drawn
// or written.
#include <QImage>
#include <cstdint>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/Kernels.h"

namespace veltrin::test {

inline std::uint32_t Packed(QRgb c) {
    return static_cast<std::uint32_t>(qRed(c)) | (static_cast<std::uint32_t>(qGreen(c)) << 8) |
           (static_cast<std::uint32_t>(qBlue(c)) << 16);
}

// Rows 1 .. resHeight-1 and columns 1 .. resWidth-1 of the current view;
// row 0 and column 0 stay black. cx, cy are the Julia constant to use.
inline QImage EnginePicture(const EngineState& s, FractalKind kind, ColorMode mode, double cx, double cy) {
    QImage img(s.resWidth, s.resHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    for (int row = 1; row < s.resHeight; ++row) {
        const double py = s.yMin + row * (s.yMax - s.yMin) / (s.resHeight - 1);
        for (int col = 1; col < s.resWidth; ++col) {
            const double px = s.xMin + col * (s.xMax - s.xMin) / (s.resWidth - 1);
            double magnitude = 0;
            const std::int16_t n = kind == FractalKind::JuliaSet ? JuliaOrbit(cx, cy, px, py, s.maxIter, magnitude)
                                                                  : MandelbrotOrbit(px, py, s.maxIter, magnitude);
            const std::uint32_t c = PixelColor(s, mode, n, magnitude, s.maxIter);
            img.setPixel(col, row, qRgb(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff));
        }
    }
    return img;
}

// Number of pixels that differ (a size mismatch counts as every pixel).
inline int PixelsDiffering(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (Packed(a.pixel(x, y)) != Packed(b.pixel(x, y))) ++n;
    return n;
}

}  // namespace veltrin::test
