#pragma once

class QWidget;

namespace DuiLib {

// A window shown to take the keys is not the one they reach until the window system has
// activated it, a moment later (the window manager maps and focuses it first). Keys pressed
// meanwhile are held wherever they land and handed to that window, in order, once it has the
// keys: the key typed right after the one that opened a dialog belongs to the dialog. Should the
// window never be activated, it gets them after a bound all the same; keys held for a window that
// goes before it had them go with it. Pop-ups, which grab the keys as they show, hold nothing.
void HoldKeysFor(QWidget* window);

}  // namespace DuiLib
