#pragma once

#include <string>

namespace veltrin::app {

// Whether the arguments ask for the command-line renderer (or its help or
// version) rather than the windows.
bool IsCommandLine(int argc, char** argv);

// Before the windows open: every argument must be one of Qt's own options,
// and there must be a display. Returns -1 to go on, else the exit status
// after a one-line message: 2 for an unknown argument, 1 for no display.
int CheckWindowArguments(int argc, char** argv);

// The one line said when the windows' display or platform could not start:
// the platform given (-platform, else QT_QPA_PLATFORM), or else the display
// (-display, else DISPLAY, else WAYLAND_DISPLAY).
std::string DisplayFailedText(int argc, char** argv);

// The command-line renderer: needs no display and no Qt. Returns the exit
// status: 0 done, 1 a file could not be written, 2 bad arguments or an
// unreadable picture or palette, 130 interrupted.
int RunCommandLine(int argc, char** argv);

}  // namespace veltrin::app
