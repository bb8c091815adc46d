#pragma once

namespace DuiLib {

// Where the skin laid each control out, for a test that drives the program from outside with
// real input: when the environment names a socket in QV_UI_PROBE, the program answers the line
// "tree" on it with every top-level window and, for the framework's own windows, every control
// (name, class, rectangle on the screen, state, text). It reads only; it never acts. Started by
// the first window; does nothing when the variable is unset.
void StartUiProbeFromEnvironment();

}  // namespace DuiLib
