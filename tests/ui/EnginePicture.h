#pragma once

// The picture the render loop must leave, straight from the definition, as
// a QImage for comparing with what was drawn or written.
#include <QImage>
#include <cstdint>

#include "engine/ReferencePicture.h"
#include "platform/Colors.h"

namespace veltrin::test {

inline std::uint32_t Packed(QRgb c) { return platform::FromQRgb(c); }

inline QImage ToQImage(const PackedPicture& p) {
    QImage img(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < p.width; ++x) line[x] = platform::ToQRgb(p.At(x, y));
    }
    return img;
}

// Rows 1 .. resHeight-1 and columns 1 .. resWidth-1 of the current view;
// row 0 and column 0 stay black. cx, cy are the Julia constant to use.
inline QImage EnginePicture(const EngineState& s, FractalKind kind, ColorMode mode, double cx, double cy,
                            const SmoothStyle& density = kDefaultDensity) {
    ReferenceView v{View::Of(s, kind), s.resWidth, s.resHeight};
    v.cx = cx;
    v.cy = cy;
    v.density = density;
    return ToQImage(ReferencePicture(v, Palettes::Of(s), mode));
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
