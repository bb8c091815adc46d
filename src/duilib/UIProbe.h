#pragma once

#include <string>

namespace DuiLib {

// Where the skin laid each control out, for a test that drives the program from outside with
// real input: when the environment names a socket in QV_UI_PROBE, the program answers the line
// "tree" on it with every top-level window and, for the framework's own windows, every control
// (name, class, rectangle on the screen, state, text). It reads only; it never acts. Started by
// the first window; does nothing when the variable is unset.
void StartUiProbeFromEnvironment();

// Answers on the socket at the path from now on. False when the socket cannot be made there:
// something other than a socket left behind by a run before stands at the path (a file, a
// folder, a socket another program serves), which is left as it is.
bool StartUiProbe(const std::string& path);

}  // namespace DuiLib
