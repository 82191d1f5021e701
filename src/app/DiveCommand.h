#pragma once

namespace veltrin::app {

// Whether the arguments ask for a zoom dive's plan or strips.
bool IsDiveCommand(int argc, char** argv);

// --plan --work DIR (with the target and the dive's settings) or
// --strips A-B --work DIR. Returns the exit status: 0 done, 1 a failure,
// 2 bad arguments, 128 + the signal's number when one ended it.
int RunDive(int argc, char** argv);

}  // namespace veltrin::app
