#pragma once

#include "duilib/UIDefs.h"

namespace DuiLib {

// Edges of the monitor a panel can sit on (the taskbar query's answer).
enum : UINT {
  ABE_LEFT = 0,
  ABE_TOP = 1,
  ABE_RIGHT = 2,
  ABE_BOTTOM = 3,
};

// A window of the given size centred on `area`, then pushed inside `work` (its top-left edge
// wins when the window is larger than the work area, so its caption stays reachable).
RECT CenterRectInWorkArea(SIZE size, const RECT& area, const RECT& work);

// The same for a window that may shrink: a size the work area cannot hold becomes the work
// area's, though never below `minSize`; then it is centred as above.
RECT FitRectInWorkArea(SIZE size, SIZE minSize, const RECT& area, const RECT& work);

// A window fitted to the work area when it was shown, as the window manager publishes another
// (a panel that came up after the window): fitted again, from the size it asked for, when it no
// longer lies inside; left as it is when it still does, or when its size is no longer the one it
// was fitted to (the user has sized it). True, with the rectangle, when it moves.
bool RefitRectInWorkArea(const RECT& now, SIZE fitted, SIZE size, SIZE minSize, const RECT& work,
                         RECT& to);

// The taskbar of a monitor as Linux desktops have it: the widest strip between the monitor's
// edge and its work area (panels, docks). Ties go to the bottom, then top, left and right.
// False, with an empty rectangle, when the work area is the whole monitor.
bool TaskbarRectOf(const RECT& monitor, const RECT& work, RECT& bar, UINT& edge);

// The taskbar of the monitor that holds the window (the primary monitor for null).
bool GetTaskbarRect(HWND hWnd, RECT& bar, UINT& edge);

}  // namespace DuiLib
