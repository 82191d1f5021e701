#pragma once

#include <QString>
#include <cstdint>

namespace veltrin::ui {

// The Resolution list's entries are "width*height" ("640*480").
struct Resolution {
    std::int16_t width = 0, height = 0;
};
// The size an entry names; a part that is not a whole number gives 0.
Resolution ResolutionOf(const QString& entry);
QString ResolutionText(int width, int height);

}  // namespace veltrin::ui
