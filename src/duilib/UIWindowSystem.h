#pragma once

#include <chrono>
#include <functional>

#include "duilib/UIDefs.h"

class QRect;
class QWidget;

namespace DuiLib {

// The program's icon for every window it shows (task bar, window switcher), from a picture in
// the skin package; false when the picture is not there.
bool SetProgramIconFromSkin(LPCTSTR path);

// Asks the window manager to leave the window out of the task bar and the window switcher,
// as Windows does for owned and tool windows. Called while the window is still unmapped: the
// window manager reads the state when it maps the window. Does nothing off X11.
void KeepOutOfTaskbar(QWidget* window);

// Whether the left button is down now, as the window system has it: a busy program may still be
// handling the moves of a drag whose button was let go long ago.
bool PrimaryButtonHeldNow();

// Asks the window system to put the window at the rectangle (logical pixels, as
// QWidget::geometry()) straight away, without Qt's own request: Qt's move, until the window
// manager confirms it, leaves Qt's two ideas of where the window is apart, and a system move
// started then would begin from a point off by the distance moved. False off X11, where the
// caller places the window itself. `first`, when given, runs once in any case, after the window's
// place has been read and before the request: a window manager that moves the window meanwhile
// (a restore it was asked for) would change the place the request is counted from. When it
// returns false nothing is requested.
bool RequestWindowRect(QWidget* window, const QRect& target,
                       const std::function<bool()>& first = {});

// Asks the window manager, as a task bar or pager asks it for the user, to bring back and
// activate a window it keeps off the screen although the program shows it: hidden by "show
// desktop", or on another workspace. Qt's own activation waits for the window to be mapped
// again, which then never comes. False, and nothing asked, when the window is on the screen,
// and off X11.
bool BringBackHiddenWindow(QWidget* window);

// Whether a window manager runs that maximises and restores the window itself when asked
// (_NET_WM_STATE's maximised states): it then owns the maximised state, which its own keys,
// menus and snapping change as well. False where none answers (a bare X server), where it does
// not let this window be maximised, and off a real window system (offscreen); true on Wayland,
// where the compositor always does.
bool WindowManagerMaximises(QWidget* window);

// Whether the X display the windows are about to go to (DISPLAY, unless the platform named is
// another) answers a connection's opening within `bound`: the window library waits for that
// answer without end, and a display that takes the connection and never answers would hold the
// start for good. True when the windows go to no X display, and without xcb.
bool DisplayAnswersWithin(std::chrono::milliseconds bound);

// The descriptor of the windows' connection to the X server, as the X library holds it; -1 off
// X11 and before the application object is made.
int DisplayConnectionFd();

}  // namespace DuiLib
