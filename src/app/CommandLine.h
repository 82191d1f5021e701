#pragma once

namespace veltrin::app {

// Whether the arguments ask for the command-line renderer (or its help or
// version) rather than the windows.
bool IsCommandLine(int argc, char** argv);

// The command-line renderer: needs no display and no Qt. Returns the exit
// status: 0 done, 1 a file could not be written, 2 bad arguments or an
// unreadable picture or palette, 130 interrupted.
int RunCommandLine(int argc, char** argv);

}  // namespace veltrin::app
