#pragma once
// Conversions the stand-in's files share: colours, rectangles, texts, alignments and fonts as
// the skins and the window code give them, in Qt's terms.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>

#include "duilib/UIDefs.h"

namespace DuiLib {

class CPaintManagerUI;

namespace render {

inline QColor ToQColor(DWORD argb) { return QColor::fromRgba(argb); }

inline QRect ToQRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.Width(), rc.Height()); }
inline RECT ToRect(const QRect& rc) {
  return RECT{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
}

inline QString ToQString(const std::wstring& s) { return QString::fromStdWString(s); }

// Qt's alignment flags for a DT_* text style.
int QtAlignment(UINT uStyle);

// The paint manager's font of the index; Qt's default font without a manager.
const QFont& FontOf(CPaintManagerUI* pm, int index);

}  // namespace render
}  // namespace DuiLib
