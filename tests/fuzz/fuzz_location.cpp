// Any bytes as a .kfr location file, and as the texts of a location typed
// into the window: a read either fails with a reason or gives a location
// that passes the checks, maps to finite doubles and zooms to another.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "picture/LocationFile.h"

namespace {
void Use(const veltrin::Location& l) {
    using veltrin::LocationError;
    if (veltrin::CheckLocation(l).error != LocationError::kNone) std::abort();
    const veltrin::Bounds b = veltrin::DoubleBounds(l, 64, 48);
    if (!std::isfinite(b.xMin) || !std::isfinite(b.yMax) || b.xMin > b.xMax || b.yMin > b.yMax) std::abort();
    const veltrin::Location z = veltrin::ZoomedAt(l, 64, 48, 10, 40, 64, 48, 2);
    // A zoom near the edge may leave -4 .. 4, but its texts are numbers.
    for (const std::string& t : {z.re, z.im}) {
        const LocationError e = veltrin::ReadCentre(t).error;
        if (e != LocationError::kNone && e != LocationError::kCentreRange) std::abort();
    }
    const LocationError re = veltrin::ReadRadius(z.radius).error;
    if (re != LocationError::kNone && re != LocationError::kRadiusTooDeep) std::abort();
    if (veltrin::ZoomDepthText(l.radius).empty()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const veltrin::picture::KfrResult k = veltrin::picture::ReadKfr(bytes);
    if (k.location) {
        if (k.limit < 1) std::abort();
        Use(*k.location);
    } else if (k.error.empty()) {
        std::abort();
    }
    // The same bytes as typed fields: centre, then radius, split at the first newline.
    const std::size_t nl = bytes.find('\n');
    const std::string_view first = bytes.substr(0, nl), rest = nl == std::string_view::npos ? "" : bytes.substr(nl + 1);
    const veltrin::DecimalText c = veltrin::ReadCentre(first, ','), r = veltrin::ReadRadius(rest, ',');
    if (c.error == veltrin::LocationError::kNone && r.error == veltrin::LocationError::kNone)
        Use({c.text, c.text, r.text, 1, {}, {}});
    return 0;
}
