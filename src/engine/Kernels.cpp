#include "engine/Kernels.h"

#include <atomic>
#include <cmath>

namespace veltrin {

namespace {
// Each loop is written once; the orbit forms also hand back |z|^2 of the
// final z, the counts are the same either way.
// With a derivative, d = dz/dp is carried beside z (d <- 2 z d + 1 from 0;
// for a Julia set d <- 2 z d from 1), which changes nothing of z; those
// forms also end, every 65536 iterations, once `stop` is set (the count is
// then unspecified), so a stop ends a pixel of any limit.
template <bool kOrbit, typename Count, bool kDerivative = false>
Count Mandelbrot(double px, double py, Count limit, double* magnitude, double* deriv = nullptr,
                 const std::atomic<bool>* stop = nullptr) {
    double x = 0, y = 0, x2 = 0, y2 = 0;
    double dx = 0, dy = 0;
    Count n = 0;
    while (n < limit && std::fabs(x2) + std::fabs(y2) < kEscapeBound) {
        if constexpr (kDerivative) {
            if ((n & 0xFFFF) == 0xFFFF && stop && stop->load(std::memory_order_relaxed)) break;
            const double ex = 2.0 * (x * dx - y * dy) + 1.0;
            dy = 2.0 * (x * dy + y * dx);
            dx = ex;
        }
        const double newX = x2 - y2 + px;
        y = 2.0 * x * y + py;
        x = newX;
        x2 = x * x;
        y2 = y * y;
        ++n;
    }
    if constexpr (kOrbit) *magnitude = x2 + y2;
    if constexpr (kDerivative) {
        deriv[0] = dx;
        deriv[1] = dy;
    }
    return n;
}

template <bool kOrbit, typename Count, bool kDerivative = false>
Count Julia(double cx, double cy, double px, double py, Count limit, double* magnitude, double* deriv = nullptr,
            const std::atomic<bool>* stop = nullptr) {
    double x = px + cx, y = py + cy;
    double dx = 1, dy = 0;
    Count n = 0;
    while (n < limit && std::fabs(x) + std::fabs(y) < kEscapeBound) {
        if constexpr (kDerivative) {
            if ((n & 0xFFFF) == 0xFFFF && stop && stop->load(std::memory_order_relaxed)) break;
            const double ex = 2.0 * (x * dx - y * dy);
            dy = 2.0 * (x * dy + y * dx);
            dx = ex;
        }
        const double newX = x * x - y * y + cx;
        const double newY = 2.0 * x * y + cy;
        x = newX;
        y = newY;
        ++n;
    }
    if constexpr (kOrbit) *magnitude = x * x + y * y;
    if constexpr (kDerivative) {
        deriv[0] = dx;
        deriv[1] = dy;
    }
    return n;
}
}  // namespace

std::int16_t MandelbrotCount(double px, double py, std::int16_t limit) {
    // The null pointer is never written through, because the store is compiled only when kOrbit is
    // true.
    return Mandelbrot<false>(px, py, limit, nullptr);
}

std::int16_t JuliaCount(double cx, double cy, double px, double py, std::int16_t limit) {
    return Julia<false>(cx, cy, px, py, limit, nullptr);
}

std::int16_t MandelbrotOrbit(double px, double py, std::int16_t limit, double& magnitude) {
    return Mandelbrot<true>(px, py, limit, &magnitude);
}

std::int16_t JuliaOrbit(double cx, double cy, double px, double py, std::int16_t limit, double& magnitude) {
    return Julia<true>(cx, cy, px, py, limit, &magnitude);
}

std::int32_t MandelbrotCount32(double px, double py, std::int32_t limit) {
    return Mandelbrot<false>(px, py, limit, nullptr);
}

std::int32_t JuliaCount32(double cx, double cy, double px, double py, std::int32_t limit) {
    return Julia<false>(cx, cy, px, py, limit, nullptr);
}

std::int32_t MandelbrotOrbit32(double px, double py, std::int32_t limit, double& magnitude) {
    return Mandelbrot<true>(px, py, limit, &magnitude);
}

std::int32_t JuliaOrbit32(double cx, double cy, double px, double py, std::int32_t limit, double& magnitude) {
    return Julia<true>(cx, cy, px, py, limit, &magnitude);
}

std::int32_t MandelbrotDerivative32(double px, double py, std::int32_t limit, double& magnitude, double* deriv,
                                    const std::atomic<bool>* stop) {
    return Mandelbrot<true, std::int32_t, true>(px, py, limit, &magnitude, deriv, stop);
}

std::int32_t JuliaDerivative32(double cx, double cy, double px, double py, std::int32_t limit, double& magnitude,
                               double* deriv, const std::atomic<bool>* stop) {
    return Julia<true, std::int32_t, true>(cx, cy, px, py, limit, &magnitude, deriv, stop);
}

}  // namespace veltrin
