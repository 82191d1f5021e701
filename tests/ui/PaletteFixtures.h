#pragma once

// Palette files written by the tests themselves.
#include <QDir>
#include <QFile>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

#include "../palette/FormatFixtures.h"
#include "engine/EngineState.h"

namespace veltrin::test {

using Colors = std::array<PalEntry, 256>;

// Distinct colours, so a shifted or mis-read table shows.
inline Colors SampleColors() {
    Colors c{};
    for (int k = 0; k < 256; ++k) {
        c[static_cast<std::size_t>(k)] = PalEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                                                  static_cast<std::uint8_t>((k * 7 + 3) % 256)};
    }
    c[0] = PalEntry{255, 0, 0};  // the table bytes 0 0 255 0
    c[1] = PalEntry{0, 200, 10};
    c[2] = PalEntry{17, 34, 51};
    return c;
}

// 54 bytes of headers and the 1024-byte colour table (blue, green, red, 0xEE).
inline QByteArray BmpBytes(const Colors& colors, std::uint16_t bitCount = 8) {
    return QByteArray::fromStdString(
        fixtures::BmpFile(fixtures::Colors(colors.begin(), colors.end()), {.pixelBytes = 0, .bitCount = bitCount}));
}

inline QByteArray JascBytes(const Colors& colors, const char* head = "JASC-PAL", int count = 256) {
    std::string t = std::string(head) + "\r\n0100\r\n" + std::to_string(count) + "\r\n";
    for (const PalEntry& e : colors) {
        t += std::to_string(e.red) + " " + std::to_string(e.green) + " " + std::to_string(e.blue) + "\r\n";
    }
    return QByteArray::fromStdString(t);
}

inline QString WriteFile(const QDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// Restores the current directory when it ends.
class CurrentDir {
public:
    explicit CurrentDir(const QString& dir) : saved_(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~CurrentDir() { QDir::setCurrent(saved_); }

private:
    QString saved_;
};

}  // namespace veltrin::test
