#include "ui/main/ViewHistory.h"

#include <cstdint>
#include <cstring>

#include "engine/Location.h"

namespace veltrin::ui {

namespace {
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

ViewRecord ViewRecord::Of(const EngineState& s, FractalKind kind) {
    // The Mandelbrot set ignores the constant: left out, it cannot make two
    // pictures alike look like two views.
    const bool julia = kind == FractalKind::JuliaSet;
    return {kind, s.xMin, s.xMax, s.yMin, s.yMax, julia ? s.juliaCx : 0, julia ? s.juliaCy : 0};
}

bool ViewRecord::SameAs(const ViewRecord& o) const {
    return kind == o.kind && SameBits(xMin, o.xMin) && SameBits(xMax, o.xMax) && SameBits(yMin, o.yMin) &&
           SameBits(yMax, o.yMax) && SameBits(cx, o.cx) && SameBits(cy, o.cy);
}

void ViewRecord::ApplyTo(EngineState& s) const {
    s.xMin = xMin;
    s.xMax = xMax;
    s.yMin = yMin;
    s.yMax = yMax;
    if (kind == FractalKind::JuliaSet) {
        s.juliaCx = cx;
        s.juliaCy = cy;
    }
}

void ViewHistory::Record(const ViewRecord& v) {
    if (const ViewRecord* c = Current(); c && c->SameAs(v)) return;
    if (!views_.empty()) views_.resize(pos_ + 1);
    views_.push_back(v);
    pos_ = views_.size() - 1;
}

std::optional<ViewRecord> ViewHistory::Back() {
    if (!CanGoBack()) return std::nullopt;
    return views_[--pos_];
}

std::optional<ViewRecord> ViewHistory::Forward() {
    if (!CanGoForward()) return std::nullopt;
    return views_[++pos_];
}

bool BeyondPrecision(const EngineState& s) {
    return veltrin::BeyondPrecision(s.xMin, s.xMax, s.yMin, s.yMax, s.resWidth, s.resHeight);
}

}  // namespace veltrin::ui
