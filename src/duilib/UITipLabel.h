#pragma once

class QLabel;
class QPoint;
class QString;
class QWidget;

namespace DuiLib {

// A tip of the window's own, one per name, made on first use (null without `make` until then).
// Not Qt's own tool tip: that one goes at the release of the very key that brought it.
QLabel* WindowTip(QWidget* window, const QString& name, bool make);

// Shows the tip with the text, its top left corner at `at` (in its window's coordinates), for
// long enough to read it.
void ShowWindowTip(QLabel* tip, const QString& text, const QPoint& at);

}  // namespace DuiLib
