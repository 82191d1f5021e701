#pragma once

// The two palette file layouts: the colour table of an 8-bit BMP and JASC-PAL.
#include "palette/BmpPalette.h"
#include "palette/JascPalette.h"
#include "palette/PaletteResult.h"
