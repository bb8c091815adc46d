#pragma once

#include <vector>

class QLabel;
class QPoint;
class QRect;
class QSize;
class QString;
class QWidget;

namespace DuiLib {

// A tip of the window's own, one per name, made on first use (null without `make` until then).
// Not Qt's own tool tip: that one goes at the release of the very key that brought it.
QLabel* WindowTip(QWidget* window, const QString& name, bool make);

// Shows the tip with the text, its top left corner at `at` (in its window's coordinates), for
// long enough to read it.
void ShowWindowTip(QLabel* tip, const QString& text, const QPoint& at);

// Shows the tip with the text about `about` (a field, a row: a rectangle in its window's
// coordinates) where it hides nothing the program's windows show (TipPlace, ShownAround).
void ShowWindowTipAbout(QLabel* tip, const QString& text, const QRect& about);

// What windows show, as rectangles: values (a field's text, a list's row, a button, a slider's
// thumb, a picture) and the captions that name them (a label's text); those of the tip's own
// window, then those of the windows it stands over (a picker's page), which the person is not
// reading while the tip's window has the keys.
struct TShown {
  std::vector<QRect> values;
  std::vector<QRect> captions;
  std::vector<QRect> ownersValues;
  std::vector<QRect> ownersCaptions;
};

// The top left corner for a tip of `size` about `about`, all in one coordinate space: the first
// of under it (from its left edge, then up to its right edge), right of it, left of it and above
// it that stays inside `room` and covers neither `about` nor anything shown; where every one
// covers something, the one that covers least of `about` and the values, then of the captions,
// then of what the owners show (their values, then their captions).
QPoint TipPlace(const QRect& about, const QSize& size, const TShown& shown, const QRect& room);

// What the windows from `window` out through its owners show, in screen coordinates, apart from
// the control at `about` (in `window`'s coordinates) and any part of it, and apart from what an
// owner shows under a window in front of it: `window`'s own as its values and captions, the
// owners' as theirs. A list's row and a grid's card count whole, as values.
TShown ShownAround(QWidget* window, const QRect& about);

}  // namespace DuiLib
