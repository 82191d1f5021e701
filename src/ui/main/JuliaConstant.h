#pragma once

#include "texts/Texts.h"

namespace veltrin::ui {

// The message for a Julia constant Draw refuses, or nullptr: each part within
// [-2, 2], the first part out of range named. A NaN part is out of range.
inline const char* JuliaConstantFault(double cx, double cy) {
    if (!(cx >= -2 && cx <= 2)) return texts::kCxRange;
    if (!(cy >= -2 && cy <= 2)) return texts::kCyRange;
    return nullptr;
}

}  // namespace veltrin::ui
