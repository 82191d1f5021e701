#pragma once

#include "engine/Coloring.h"
#include "picture/PictureParams.h"
#include "texts/Texts.h"
#include "ui/main/FracControls.h"

namespace veltrin::ui {

// Each colouring mode's option in the Colors frame: the control, its object
// name and caption, its place in twips, and the limit its choice puts into
// Max Iterations. In tab order. Creating, reading, checking and tabbing
// through the options all walk this table, so a new mode is one row here.
struct ModeOption {
    ColorMode mode;
    QRadioButton* FracControls::*option;
    const char* name;
    const char* caption;
    int x, y, width, height;
    const char* limitDefault;
};

inline constexpr ModeOption kModeOptions[] = {
    {ColorMode::BlackNWhite, &FracControls::blackWhiteOption, "ColBW", texts::kColBW, 120, 270, 2100, 285,
     texts::kMaxIterLow},
    {ColorMode::Colors16Banded, &FracControls::banded16Option, "Col16Ban", texts::kCol16Ban, 120, 570, 2100, 285,
     texts::kMaxIterLow},
    {ColorMode::Colors16Folded, &FracControls::folded16Option, "Col16Fol", texts::kCol16Fol, 120, 870, 2100, 285,
     texts::kMaxIterLow},
    {ColorMode::Colors256, &FracControls::colors256Option, "Col256", texts::kCol256, 2280, 270, 1700, 285,
     texts::kMaxIter256},
    {ColorMode::TrueColors, &FracControls::trueColorsOption, "ColTrueOpt", texts::kColTrue, 2280, 570, 1700, 285,
     texts::kMaxIterCap},
    // Smooth Colors takes the free room below True Colors, and its ramp's
    // limit.
    {ColorMode::SmoothColors, &FracControls::smoothOption, "ColSmooth", texts::kColSmooth, 2280, 870, 1700, 285,
     texts::kMaxIterCap},
};

// The row of mode in kModeOptions, or -1. An index rather than a pointer:
// compilers with sanitizers do not fold a table's address in a constant.
constexpr int ModeOptionIndex(ColorMode mode) {
    int i = 0;
    for (const ModeOption& m : kModeOptions) {
        if (m.mode == mode) return i;
        ++i;
    }
    return -1;
}

// Every mode a picture can name has its option.
constexpr bool EveryModeHasAnOption() {
    for (const picture::ModeName& n : picture::kModeNames) {
        if (ModeOptionIndex(n.mode) < 0) return false;
    }
    return true;
}
static_assert(EveryModeHasAnOption(), "a colouring mode without its row in kModeOptions");

inline const ModeOption& ModeOptionOf(ColorMode mode) { return kModeOptions[ModeOptionIndex(mode)]; }

}  // namespace veltrin::ui
