#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/View.h"

namespace veltrin::ui {

// What a picture was drawn of: its view with the kind, the constant and the
// limit (View::Of the engine state), enough to draw the same counts again in
// the colouring in force. View::SameAs tells a new view from the current
// one bit for bit, so a NaN view is not recorded again and again.
using ViewRecord = View;

// The views drawn, in order, with a position as a browser keeps one: going
// back and forward moves the position; recording a new view after going back
// drops the views ahead of it.
class ViewHistory {
public:
    // Records v after the current view unless it is the same as it.
    void Record(const ViewRecord& v);
    bool CanGoBack() const { return pos_ > 0; }
    bool CanGoForward() const { return pos_ + 1 < views_.size(); }
    // Moves the position and returns the view there; nullopt when there is
    // nowhere to go.
    std::optional<ViewRecord> Back();
    std::optional<ViewRecord> Forward();
    // The view at the position, if any.
    const ViewRecord* Current() const { return views_.empty() ? nullptr : &views_[pos_]; }
    std::size_t Size() const { return views_.size(); }

private:
    std::vector<ViewRecord> views_;
    std::size_t pos_ = 0;
};

// Whether two neighbouring pixels of the picture (columns 1 .. resWidth - 1,
// rows 1 .. resHeight - 1, mapped as the render loop maps them) fall on the
// same coordinate: the view is finer than double precision resolves.
bool BeyondPrecision(const EngineState& s);

}  // namespace veltrin::ui
