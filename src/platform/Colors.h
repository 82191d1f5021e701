#pragma once

// The engine's packed colours (red in the low byte) and Qt's QRgb (blue in
// the low byte, opaque alpha on top), one way and the other.
#include <QRgb>
#include <cstdint>

namespace veltrin::platform {

constexpr QRgb ToQRgb(std::uint32_t packed) {
    return 0xff000000u | ((packed & 0xffu) << 16) | (packed & 0xff00u) | ((packed >> 16) & 0xffu);
}

constexpr std::uint32_t FromQRgb(QRgb c) {
    return ((c >> 16) & 0xffu) | (c & 0xff00u) | ((c & 0xffu) << 16);
}

}  // namespace veltrin::platform
