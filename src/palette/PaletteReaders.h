#pragma once

// The two palette file layouts: the colour table of an 8-bit BMP and JASC-PAL.
#include "BmpPalette.h"
#include "JascPalette.h"
#include "PaletteResult.h"
