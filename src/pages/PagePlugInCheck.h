#pragma once

#include <functional>

// The media plug-in check of the conversion pages and of the task list's edit action: 0 when
// the plug-in is there, after offering its installation when it was missing. The logic
// manager's check unless a test installs its own; an empty function restores that.
using PagePlugInCheck = std::function<int()>;
void SetPagePlugInCheck(PagePlugInCheck check);
int CheckPagePlugIn();
