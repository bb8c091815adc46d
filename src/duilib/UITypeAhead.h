#pragma once

class QWidget;

namespace DuiLib {

// A window shown to take the keys is not the one they reach until the window system has
// activated it, a moment later (the window manager maps and focuses it first). Keys pressed
// meanwhile are held wherever they land and handed to that window, in order, once it has the
// keys: the key typed right after the one that opened a dialog belongs to the dialog, and acts
// on no window behind it. Only a window a key or a click asked for holds them (one shown while
// the key or click is handled, or what its handling posted runs): one a timer or a finished task
// shows, or what another thread handed the UI thread (base/OtherThreadWork.h), leaves the keys
// where the user types them; what was typed for a window that has had the keys stays its own
// when such a window takes them from it before it got them. Should the window never be activated
// (within a bound, counted again once, when it is first on the screen), or go before it had them,
// the keys go back, in order, to the windows they were typed in. Pop-ups, which grab the keys as
// they show, hold nothing, and whatever a pop-up that is open takes is left to it.
void HoldKeysFor(QWidget* window);

// Starts watching the keys and clicks that may ask for a window; by the first window, before
// any reaches it.
void WatchWhatAsksForWindows();

// Called as a key chooses something whose window comes only once a message the choice posts
// has been handled (a menu row: the menu goes at once, the window a turn of the loop later; a
// picker's choice: the picker goes, its owner takes the keys back when its close is handled):
// the keys typed next are held until what the choice posted has run. A window shown or
// activated to take them by then gets them as above; otherwise they go back to where they
// were typed. Nothing is held for what another thread handed the UI thread.
void HoldKeysForWhatOpens();

}  // namespace DuiLib
