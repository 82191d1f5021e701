#pragma once

// The palette file layouts, and ReadPalette, which recognises them.
#include "palette/BmpPalette.h"
#include "palette/FractintMap.h"
#include "palette/GimpPalette.h"
#include "palette/JascPalette.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteResult.h"
#include "palette/RiffPalette.h"
