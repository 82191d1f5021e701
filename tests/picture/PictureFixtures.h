#pragma once

// Shared by the picture tests: the literal loop over a whole picture, and
// PNG and BMP files read back with the PNG library and by hand.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/ReferencePicture.h"
#include "picture/PictureParams.h"
#include "picture/PictureRenderer.h"

namespace veltrin::test {

struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;  // r, g, b from the top row down
    bool operator==(const Rgb&) const = default;
};

// The reference picture of the parameters, every row and column with the
// window's mapping, as r, g, b bytes.
inline Rgb LiteralPicture(const picture::PictureParams& p) {
    const PackedPicture ref = picture::ReferenceExport(p);
    Rgb out{p.width, p.height, {}};
    out.bytes.reserve(ref.pixels.size() * 3);
    for (const std::uint32_t c : ref.pixels) {
        out.bytes.push_back(static_cast<std::uint8_t>(c));
        out.bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        out.bytes.push_back(static_cast<std::uint8_t>(c >> 16));
    }
    return out;
}

inline Rgb ReadPng(const std::string& path) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str())) return {};
    im.format = PNG_FORMAT_RGB;
    Rgb out{static_cast<int>(im.width), static_cast<int>(im.height), std::vector<std::uint8_t>(PNG_IMAGE_SIZE(im))};
    if (!png_image_finish_read(&im, nullptr, out.bytes.data(), 0, nullptr)) return {};
    return out;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t{b[at + 3]} << 24);
}

// A 24-bit bottom-up BMP with rows padded to 4 bytes.
inline Rgb ReadBmp24(const std::string& path) {
    const auto b = ReadBytes(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24) return {};
    const int w = static_cast<int>(Le32(b, 18)), h = static_cast<int>(Le32(b, 22));
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
    if (Le32(b, 2) != b.size() || b.size() != 54 + stride * static_cast<std::size_t>(h)) return {};
    Rgb out{w, h, {}};
    for (int y = 0; y < h; ++y) {
        const std::size_t row = 54 + stride * static_cast<std::size_t>(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * 3;
            out.bytes.insert(out.bytes.end(), {b[at + 2], b[at + 1], b[at]});
        }
    }
    return out;
}

}  // namespace veltrin::test

#include <filesystem>
#include <random>

namespace veltrin::test {

// A folder of its own, removed with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("veltrin-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    // Names of everything in the folder, temporary files included.
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (const auto& e : std::filesystem::directory_iterator(path)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

inline picture::Palette SamplePalette() {
    picture::Palette p{};
    for (std::size_t i = 0; i < 256; ++i)
        p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)};
    return p;
}

}  // namespace veltrin::test
