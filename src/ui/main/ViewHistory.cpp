#include "ui/main/ViewHistory.h"

#include <cstdint>

#include "engine/Mapping.h"

namespace veltrin::ui {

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

namespace {
// The render loop's mapping, with its 16-bit counters.
bool Collide(double lo, double hi, std::int16_t res) {
    if (res < 3) return false;  // one pixel or none: no neighbours
    double prev = 0;
    for (std::int16_t i = 1; i <= res - 1; ++i) {
        const double at = PixelToPlane(lo, hi, i, res);
        if (i > 1 && at == prev) return true;
        prev = at;
    }
    return false;
}
}  // namespace

bool BeyondPrecision(const EngineState& s) {
    return Collide(s.xMin, s.xMax, s.resWidth) || Collide(s.yMin, s.yMax, s.resHeight);
}

}  // namespace veltrin::ui
