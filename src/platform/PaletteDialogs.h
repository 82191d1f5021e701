#pragma once

#include <QString>

#include "palette/PaletteResult.h"

namespace veltrin::platform {

// What the palette dialogs need around the readers of palette/PaletteFile.h:
// the folder they open in, and the message for a file they refuse.

// Where the palette dialogs open: the folder `relative` (written with either
// separator, e.g. "Palettes" or ".\Palettes") below the current directory.
// When the current directory has no such folder, the palettes shipped with
// the program: <exe dir>/../share/veltrin/Palettes once installed, the
// source tree's palettes/ folder in a build. Returns an absolute path.
QString PalettesFolder(const QString& relative);

// The text of a palette reader's refusal, as the windows show it; empty when
// the file loaded. A file that could not be read, or that was refused for
// what it holds, is named, with the reason on a line of its own.
QString PaletteFault(const PaletteResult& r, const QString& name);

}  // namespace veltrin::platform
