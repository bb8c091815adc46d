#pragma once

#include "duilib/UIDefs.h"

class QWidget;

namespace DuiLib {

// The program's icon for every window it shows (task bar, window switcher), from a picture in
// the skin package; false when the picture is not there.
bool SetProgramIconFromSkin(LPCTSTR path);

// Asks the window manager to leave the window out of the task bar and the window switcher,
// as Windows does for owned and tool windows. Called while the window is still unmapped: the
// window manager reads the state when it maps the window. Does nothing off X11.
void KeepOutOfTaskbar(QWidget* window);

}  // namespace DuiLib
