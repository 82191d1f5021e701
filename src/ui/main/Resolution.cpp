/*
 * Converts between a resolution's two sides and its list entry, splitting at the first star, so
 * "640*480" gives 640 and 480.
 */
#include "ui/main/Resolution.h"

#include <QLatin1Char>

namespace veltrin::ui {

namespace {
constexpr QLatin1Char kTimes('*');
}  // namespace

Resolution ResolutionOf(const QString& entry) {
    const int star = entry.indexOf(kTimes);
    return {static_cast<std::int16_t>(entry.left(star).toInt()), static_cast<std::int16_t>(entry.mid(star + 1).toInt())};
}

QString ResolutionText(int width, int height) { return QString::number(width) + kTimes + QString::number(height); }

}  // namespace veltrin::ui
