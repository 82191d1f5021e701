/*
 * Moves through the drawn views by index, and tests the engine state's bounds against double
 * precision.
 */
#include "ui/main/ViewHistory.h"

#include <cstdint>

#include "engine/Location.h"

namespace veltrin::ui {

void ViewHistory::Record(const ViewRecord& v) {
    if (const ViewRecord* c = Current(); c && c->SameAs(v)) return;
    // With A, B, C and the position on B, recording D leaves A, B, D.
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
