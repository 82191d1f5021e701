#include "video/Frame.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/Distance.h"
#include "picture/PictureParams.h"

#include "texts/DiveTexts.h"
#include "video/ParallelRows.h"
#include "video/Strip.h"
#include "video/WorkFolder.h"

namespace veltrin::video {

namespace {

// Sample i of n along one side of a pixel: the stills' fixed sub-pixel grid.
double Shift(int i, int n) { return (i + 0.5) / n - 0.5; }

const std::array<float, 256>& DecodeTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(SrgbToLinear(i / 255.0));
        return t;
    }();
    return table;
}

}  // namespace

double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

namespace {

// Linear light to 16 bits, then a table: a pow per channel per pixel would
// cost as much as the samples.
const std::array<std::uint8_t, 65536>& EncodeTable() {
    static const std::array<std::uint8_t, 65536> table = [] {
        std::array<std::uint8_t, 65536> t{};
        for (int i = 0; i < 65536; ++i) {
            const double x = i / 65535.0;
            const double c = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
            t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(c * 255));
        }
        return t;
    }();
    return table;
}

// std::lround of x in [0, 65535], halves away from zero, without the call:
// x - floor(x) is exact there.
inline std::size_t Round16(double x) {
    const auto r = static_cast<std::size_t>(x);
    return x - static_cast<double>(r) >= 0.5 ? r + 1 : r;
}

// A sample that is not a number (a damaged estimate) is black rather than an
// index outside the table.
inline std::uint8_t Encode(const std::uint8_t* table, double l) {
    return table[Round16((l > 0 ? (l < 1 ? l : 1.0) : 0.0) * 65535)];
}

}  // namespace

std::uint8_t LinearToSrgb8(double l) { return Encode(EncodeTable().data(), l); }

namespace {

// The shortest text that reads back as the same double.
std::string Number(double x) {
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, x);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string ColouringText(const DiveColouring& c) {
    if (c.style.distance)
        return "distance:" + Number(c.style.density) + ":" + picture::TransferText(c.style.transfer) + ":" + Number(c.style.depth) + ":" +
               Number(c.style.shade);
    std::string t = picture::ModeText(c.mode);
    if (c.mode == ColorMode::SmoothColors) {
        // Appended piece by piece: GCC 12 warns (falsely) on ":" + string here.
        t += ':';
        t += Number(c.style.density);
        t += ':';
        t += picture::TransferText(c.style.transfer);
    }
    return t;
}

DiveColouring ColouringFromText(const std::string& text) {
    DiveColouring c;
    std::vector<std::string> part;
    for (std::size_t at = 0;;) {
        const std::size_t colon = text.find(':', at);
        part.push_back(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    c.style.distance = part[0] == "distance";
    if (c.style.distance) {
        c.mode = ColorMode::SmoothColors;
    } else if (const auto m = picture::ModeFromText(part[0]); m && *m != ColorMode::Colors256) {
        c.mode = *m;
    }
    if (part.size() > 1)
        if (const auto d = picture::ParseNumber(part[1]); d && DensityInRange(*d)) c.style.density = *d;
    if (part.size() > 2)
        if (const auto t = picture::TransferFromText(part[2])) c.style.transfer = *t;
    if (part.size() > 3)
        if (const auto d = picture::ParseNumber(part[3]); d && picture::CheckDepth(*d).empty()) c.style.depth = *d;
    if (part.size() > 4)
        if (const auto k = picture::ParseNumber(part[4]); k && picture::CheckShade(*k).empty()) c.style.shade = *k;
    return c;
}

ColouredStrip ColourStrip(const StripChannels& ch, const DiveColouring& colouring, std::int32_t limit) {
    ColouredStrip out;
    out.columns = ch.columns;
    out.rows = ch.rows;
    const std::size_t u = static_cast<std::size_t>(ch.columns);
    out.rgb.resize(u * static_cast<std::size_t>(ch.rows));
    const SmoothStyle style = colouring.style;
    if (colouring.style.distance) out.de.resize(u * static_cast<std::size_t>(ch.rows));
    // Row by row on the reading thread: strips are read side by side and
    // ahead of the frames, and the frames have the cores.
    std::vector<std::int32_t> counts(u);
    std::vector<double> smooth(u);
    std::vector<std::uint32_t> packed(u);
    const std::vector<double> none(colouring.style.distance ? u : 0, std::numeric_limits<double>::quiet_NaN());
    for (int v = 0; v < ch.rows; ++v) {
        const std::size_t row = static_cast<std::size_t>(v) * u;
        for (std::size_t i = 0; i < u; ++i) {
            const std::uint32_t n = ch.n[row + i];
            // A texel that reached its strip's limit is inside under the target's.
            counts[i] = n == kInside ? limit : static_cast<std::int32_t>(std::min<std::uint32_t>(n, static_cast<std::uint32_t>(limit)));
            smooth[i] = n == kInside ? 0.0 : ch.nf[row + i];
        }
        if (colouring.style.distance) {
            // The shade's mix at full brightness; the brightness is the sample's.
            DistanceChannelsRow(colouring.palettes.ramp, counts.data(), smooth.data(), none.data(), static_cast<int>(u),
                                limit, style, packed.data());
            for (std::size_t i = 0; i < u; ++i) out.de[row + i] = ch.n[row + i] == kInside ? 0.0f : ch.de[row + i];
        } else {
            ColorChannels(colouring.palettes, colouring.mode, counts.data(), smooth.data(), static_cast<int>(u), limit,
                          packed.data(), style);
        }
        for (std::size_t i = 0; i < u; ++i) out.rgb[row + i] = packed[i] & 0xFFFFFFu;
    }
    return out;
}

FrameAssembler::FrameAssembler(Plan plan, std::string dir, std::string planHash, DiveColouring colouring, int threads)
    : plan_(std::move(plan)), dir_(std::move(dir)), hash_(std::move(planHash)), colouring_(std::move(colouring)),
      threads_(threads), linear_(DecodeTable().data()) {}

double FrameAssembler::Log2Radius(std::int64_t k) const {
    mpfr_t r;
    mpfr_init2(r, 64);
    mpfr_set_str(r, plan_.frame.frameRadii[static_cast<std::size_t>(k)].c_str(), 10, MPFR_RNDN);
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, r, MPFR_RNDN);
    mpfr_clear(r);
    return static_cast<double>(e) + std::log2(m);
}

namespace {

// The geometry of one frame's samples in the strips' global row index
// g = j V + v, g = base - V/2 log2(px^2 + py^2) with px, py in pixels.
struct FrameRows {
    double base = 0;
    int n = 1;
    double minR2 = 0, maxR2 = 0;
};

FrameRows RowsOf(const StripPart& s, int samples, double log2Radius) {
    FrameRows f;
    f.n = samples;
    const double l2h = 1 + log2Radius - std::log2(static_cast<double>(s.height - 1));
    f.base = (static_cast<double>(s.topExponent) - l2h) * s.rows;
    auto nearest = [&](int side) {
        double best = 1e300;
        for (int x = side / 2 - 1; x <= side / 2; ++x)
            for (int i = 0; i < samples; ++i) best = std::min(best, std::abs(x - (side - 1) / 2.0 + Shift(i, samples)));
        return best;
    };
    const double far = 0.5 - Shift(0, samples);  // beyond the outermost pixel centre
    const double fx = (s.width - 1) / 2.0 + far, fy = (s.height - 1) / 2.0 + far;
    const double nx = nearest(s.width), ny = nearest(s.height);
    f.minR2 = nx * nx + ny * ny;
    f.maxR2 = fx * fx + fy * fy;
    return f;
}

}  // namespace

std::pair<int, int> FrameAssembler::StripsOf(std::int64_t k) const {
    const StripPart& s = plan_.strip;
    const FrameRows f = RowsOf(s, plan_.frame.samples, Log2Radius(k));
    const double last = static_cast<double>(s.strips) * s.rows - 1;
    const double g0 = std::clamp(f.base - 0.5 * s.rows * std::log2(f.maxR2), 0.0, last);
    const double g1 = std::clamp(f.base - 0.5 * s.rows * std::log2(f.minR2) + 1, 0.0, last);
    return {static_cast<int>(std::floor(g0)) / s.rows, static_cast<int>(std::floor(g1)) / s.rows};
}

FrameAssembler::Loaded FrameAssembler::Load(int j) const {
    Loaded out;
    StripChannels ch;
    if (!ReadStrip(dir_, hash_, j, ch, out.error)) return out;
    if (ch.columns != plan_.strip.columns || ch.rows != plan_.strip.rows) {
        out.error = StripPath(dir_, j) + ": " + texts::kDiveStripOtherPlan;
        return out;
    }
    out.strip = std::make_shared<ColouredStrip>(ColourStrip(ch, colouring_, plan_.strip.limit));
    return out;
}

void FrameAssembler::Ask(int j) {
    if (j < 0 || j >= plan_.strip.strips || held_.count(j) || coming_.count(j)) return;
    coming_.emplace(j, std::async(std::launch::async, [this, j] { return Load(j); }));
}

std::size_t FrameAssembler::HeldBytes() const {
    const std::size_t texels = static_cast<std::size_t>(plan_.strip.columns) * static_cast<std::size_t>(plan_.strip.rows);
    const std::size_t coloured = texels * (colouring_.style.distance ? 8 : 4);
    // On its way: the file's bytes at most as large as its counts, the counts, the colours.
    const std::size_t reading = 2 * texels * (plan_.strip.distance ? 12 : 8) + coloured;
    return held_.size() * coloured + coming_.size() * reading + geometry_.capacity() * sizeof(Geometry);
}

bool FrameAssembler::Prepare(std::int64_t k, std::string& error) {
    const auto [first, last] = StripsOf(k);
    // Frames go deeper as k grows: strips outside this frame's range are
    // dropped, and so are strips read ahead for another frame.
    for (auto it = held_.begin(); it != held_.end();)
        it = it->first < first || it->first > last ? held_.erase(it) : std::next(it);
    for (auto it = coming_.begin(); it != coming_.end();)
        it = it->first < first || it->first > last + 1 ? coming_.erase(it) : std::next(it);
    // The strips still missing are read side by side (the first frame needs
    // a dozen), a few at a time, since each holds its file and its counts
    // until it is coloured.
    for (int j = first; j <= last;) {
        const int stop = std::min(last + 1, j + kReadTogether);
        for (int i = j; i < stop; ++i) Ask(i);
        Account();
        for (; j < stop; ++j) {
            const auto it = coming_.find(j);
            if (it == coming_.end()) continue;
            Loaded got = it->second.get();
            coming_.erase(it);
            if (!got.strip) {
                error = got.error;
                return false;
            }
            held_.emplace(j, std::move(got.strip));
        }
    }
    strips_.clear();
    for (int j = first; j <= last; ++j) strips_.push_back(held_.at(j).get());
    // The next strip the dive reaches is read while this frame is made.
    Ask(last + 1);
    Account();
    const StripPart& s = plan_.strip;
    first_ = first;
    lo_ = static_cast<long>(first) * s.rows;
    hi_ = static_cast<long>(last + 1) * s.rows - 1;
    base_ = RowsOf(s, Samples(), Log2Radius(k)).base;
    rows_.clear();
    deRows_.clear();
    for (long g = lo_; g <= hi_; ++g) {
        const ColouredStrip* c = strips_[static_cast<std::size_t>(g / s.rows - first)];
        const std::size_t at = static_cast<std::size_t>(g % s.rows) * static_cast<std::size_t>(s.columns);
        rows_.push_back(c->rgb.data() + at);
        if (colouring_.style.distance) deRows_.push_back(c->de.data() + at);
    }
    return true;
}

int FrameAssembler::Samples() const { return std::clamp(plan_.frame.samples, 1, 8); }

FrameAssembler::Geometry FrameAssembler::GeometryOf(double px, double py) const {
    const int U = plan_.strip.columns, V = plan_.strip.rows;
    const double uf = std::atan2(py, px) * (U / (2 * M_PI)) - 0.5;
    const double u0f = std::floor(uf);
    return {0.5 * V * std::log2(px * px + py * py), static_cast<std::int32_t>(((static_cast<long>(u0f) % U) + U) % U),
            static_cast<float>(uf - u0f)};
}

template <bool kDistance>
inline void FrameAssembler::Blend(const Geometry& q, double* acc) const {
    const int U = plan_.strip.columns;
    const double g = std::clamp(base_ - q.log2Rows, static_cast<double>(lo_), static_cast<double>(hi_));
    const double g0f = std::floor(g);
    const double fu = q.fu, fg = g - g0f;
    // u wraps; a row past the innermost one is that row.
    const int u0 = q.u0;
    const int u1 = u0 + 1 == U ? 0 : u0 + 1;
    const long g0 = static_cast<long>(g0f), g1 = std::min(g0 + 1, hi_);
    // Rows g0 and g1 may lie in two strips: the boundary is read like any other row pair.
    const std::uint32_t* r0 = rows_[static_cast<std::size_t>(g0 - lo_)];
    const std::uint32_t* r1 = rows_[static_cast<std::size_t>(g1 - lo_)];
    const std::uint32_t a = r0[u0], b = r0[u1], c = r1[u0], d = r1[u1];
    const float* linear = linear_;
    double brightness = 1;
    if constexpr (kDistance) {
        const float* e0 = deRows_[static_cast<std::size_t>(g0 - lo_)];
        const float* e1 = deRows_[static_cast<std::size_t>(g1 - lo_)];
        const double top = e0[u0] + (e0[u1] - e0[u0]) * fu;
        const double de = top + (e1[u0] + (e1[u1] - e1[u0]) * fu - top) * fg;
        // Texel units to the frame's pixels: h / s_k = 2 pi |d| / U, |d| the
        // sample's distance from the centre in pixels.
        brightness = DistanceShade(de * (2 * M_PI / U) * std::exp2(q.log2Rows / plan_.strip.rows), colouring_.style.depth);
    }
    for (int ch = 0; ch < 3; ++ch) {
        const int shift = 8 * ch;
        const float ta = linear[(a >> shift) & 0xFF], tb = linear[(b >> shift) & 0xFF];
        const float tc = linear[(c >> shift) & 0xFF], td = linear[(d >> shift) & 0xFF];
        const double top = ta + (tb - ta) * fu;
        const double bottom = tc + (td - tc) * fu;
        acc[ch] += brightness * (top + (bottom - top) * fg);
    }
}

void FrameAssembler::SampleAt(double px, double py, double* acc) const {
    if (colouring_.style.distance)
        Blend<true>(GeometryOf(px, py), acc);
    else
        Blend<false>(GeometryOf(px, py), acc);
}

bool FrameAssembler::SampleLinear(std::int64_t k, double x, double y, double* rgb, std::string& error) {
    if (!Prepare(k, error)) return false;
    const StripPart& s = plan_.strip;
    rgb[0] = rgb[1] = rgb[2] = 0;
    SampleAt(x - (s.width - 1) / 2.0, y - (s.height - 1) / 2.0, rgb);
    return true;
}

void FrameAssembler::GeometryTile(int x0, int y0, int x1, int y1, Geometry* out) const {
    const StripPart& s = plan_.strip;
    const int n = Samples();
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int sy = 0; sy < n; ++sy) {
                const double py = y - (s.height - 1) / 2.0 + Shift(sy, n);
                for (int sx = 0; sx < n; ++sx) *out++ = GeometryOf(x - (s.width - 1) / 2.0 + Shift(sx, n), py);
            }
}

template <bool kDistance>
void FrameAssembler::Tile(int x0, int y0, int x1, int y1, const Geometry* q, std::uint8_t* rgb) const {
    const int W = plan_.strip.width;
    const int nn = Samples() * Samples();
    const double scale = 1.0 / nn;
    const std::uint8_t* encode = EncodeTable().data();
    // The fetches of the sample kAhead places on are asked for now: the
    // texels of neighbouring samples lie rows apart, and waiting for each
    // in turn would leave the core idle.
    constexpr int kAhead = 12;
    const Geometry* end = q + static_cast<std::ptrdiff_t>(x1 - x0) * (y1 - y0) * nn;
    const double lo = static_cast<double>(lo_), hi = static_cast<double>(hi_);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* out = rgb + (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x0)) * 3;
        for (int x = x0; x < x1; ++x, out += 3) {
            double acc[3] = {0, 0, 0};
            for (int i = 0; i < nn; ++i, ++q) {
                if (q + kAhead < end) {
                    const Geometry& p = q[kAhead];
                    const auto g0 = static_cast<long>(std::clamp(base_ - p.log2Rows, lo, hi));
                    __builtin_prefetch(rows_[static_cast<std::size_t>(g0 - lo_)] + p.u0);
                    __builtin_prefetch(rows_[static_cast<std::size_t>(std::min(g0 + 1, hi_) - lo_)] + p.u0);
                }
                Blend<kDistance>(*q, acc);
            }
            for (int ch = 0; ch < 3; ++ch) out[ch] = Encode(encode, acc[ch] * scale);
        }
    }
}

bool FrameAssembler::Assemble(std::int64_t k, std::vector<std::uint8_t>& rgb, std::string& error) {
    if (!Prepare(k, error)) return false;
    const StripPart& s = plan_.strip;
    const int W = s.width, H = s.height;
    const std::size_t nn = static_cast<std::size_t>(Samples() * Samples());
    rgb.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 3);
    // The frame goes tile by tile: the samples of a small square of pixels
    // read a small patch of texels (the map is conformal), where whole pixel
    // rows would sweep through thousands of texel rows and miss the caches.
    const int across = (W + kTile - 1) / kTile, down = (H + kTile - 1) / kTile;
    // Every frame's samples lie at the same angles and pixel distances; only
    // the radius moves them along g. Their geometry is kept, tile by tile in
    // the order it is read, when it fits.
    const bool table = nn * static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * sizeof(Geometry) <= kMaxGeometryBytes;
    // Tile (a, b)'s samples begin after b full bands of tiles and a tiles of its own band.
    auto at = [&](int a, int b) {
        const std::size_t band = static_cast<std::size_t>(std::min(kTile, H - b * kTile));
        return nn * (static_cast<std::size_t>(b) * kTile * static_cast<std::size_t>(W) +
                     static_cast<std::size_t>(a) * kTile * band);
    };
    auto tiles = [&](int t0, int t1) {
        std::vector<Geometry> local(table ? 0 : nn * kTile * kTile);
        for (int t = t0; t < t1; ++t) {
            const int a = t % across, b = t / across;
            const int x0 = a * kTile, y0 = b * kTile, x1 = std::min(W, x0 + kTile), y1 = std::min(H, y0 + kTile);
            const Geometry* q = table ? geometry_.data() + at(a, b) : local.data();
            if (!table) GeometryTile(x0, y0, x1, y1, local.data());
            if (colouring_.style.distance)
                Tile<true>(x0, y0, x1, y1, q, rgb.data());
            else
                Tile<false>(x0, y0, x1, y1, q, rgb.data());
        }
    };
    if (table && geometry_.empty()) {
        geometry_.resize(nn * static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
        ParallelRows(across * down, 4, threads_, [&](int t0, int t1) {
            for (int t = t0; t < t1; ++t) {
                const int a = t % across, b = t / across;
                GeometryTile(a * kTile, b * kTile, std::min(W, (a + 1) * kTile), std::min(H, (b + 1) * kTile),
                             geometry_.data() + at(a, b));
            }
        });
    }
    ParallelRows(across * down, 4, threads_, tiles);
    Account();
    return true;
}

}  // namespace veltrin::video
