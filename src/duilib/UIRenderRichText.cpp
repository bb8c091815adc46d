#include "duilib/UIRender.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UIRichText.h"

namespace DuiLib {

using namespace render;

namespace {

bool IsBreakableWide(wchar_t c) { return c >= 0x2E80; }

struct Fragment {
  QString text;
  QFont font;
  DWORD color = 0;
  int link = -1;
  int x = 0;
  int width = 0;
  int line = 0;
  CDuiString image;  // an inline image's description instead of text
  int height = 0;    // the image's
};

struct Line {
  int ascent = 0;
  int descent = 0;
  int width = 0;
  int top = 0;
  int minHeight = 0;
  int height = 0;
};

// The description and size an inline image is drawn with; false when it cannot be loaded.
bool InlineImage(CPaintManagerUI* pm, const TRichRun& run, CDuiString& description, QSize& size) {
  TDrawInfo info;
  if (!pm || !ParseDrawInfo(run.image, info)) return false;
  const QPixmap* pix = pm->GetImage(info.sFile);
  if (!pix || pix->isNull()) return false;
  if (info.bHasSource) {
    size = QSize(info.rcSource.Width(), info.rcSource.Height());
    description = run.image;
    return size.width() > 0 && size.height() > 0;
  }
  const int part = pix->width() / run.imageCount;
  size = QSize(part, pix->height());
  description = run.image;
  if (run.imageCount > 1) {
    const int left = part * run.imageIndex;
    description = L"file='" + std::wstring(info.sFile) + L"' source='" + std::to_wstring(left) +
                  L",0," + std::to_wstring(left + part) + L"," + std::to_wstring(pix->height()) +
                  L"'";
  }
  return part > 0;
}

struct Layout {
  std::vector<Fragment> fragments;
  std::vector<Line> lines;
  int width = 0;
  int height = 0;
  int lineRoom = 0;  // blank pixels above and below the text of every line
};

// Places runs, one after the other, in lines of at most `width` (no limit for single-line
// text). With a link room, every link keeps that many blank pixels on either side and every line
// half as many above and below its text.
class RichTextLineBuilder {
 public:
  RichTextLineBuilder(CPaintManagerUI* pm, int iFont, UINT uStyle, int width, int linkRoom)
      : _pm(pm),
        _font(iFont),
        _style(uStyle),
        _width(width),
        _linkRoom(linkRoom),
        _wrap((uStyle & DT_SINGLELINE) == 0 && (uStyle & DT_WORDBREAK) != 0 && width > 0) {
    _out.lineRoom = std::max(linkRoom, 0) / 2;
    _out.lines.push_back({});
  }

  void Add(const TRichRun& run) {
    if (run.newline) {
      GiveEmptyLineTheFontsHeight();
      if ((_style & DT_SINGLELINE) == 0) NewLine();
    }
    if (run.space > 0) {
      if (_wrap && _x > 0 && _x + run.space > _width) NewLine();
      _x += run.space;
      _out.lines.back().width = _x;
    }
    _out.lines.back().minHeight = std::max(_out.lines.back().minHeight, run.minLineHeight);
    if (!run.image.IsEmpty()) {
      AddImage(run);
    } else {
      AddText(run);
    }
  }

  // The lines stacked from the top, and the size of the whole.
  Layout Finish() {
    EndLine();
    GiveEmptyLineTheFontsHeight();
    int y = 0;
    for (Line& line : _out.lines) {
      line.top = y;
      line.height = std::max(line.ascent + line.descent, line.minHeight) + 2 * _out.lineRoom;
      y += line.height;
      _out.width = std::max(_out.width, line.width);
    }
    _out.height = y;
    return std::move(_out);
  }

 private:
  void AddImage(const TRichRun& run) {
    CDuiString description;
    QSize size;
    if (!InlineImage(_pm, run, description, size)) return;
    if (Overflows(run.link, size.width())) NewLine();
    Line& line = _out.lines.back();
    line.ascent = std::max(line.ascent, size.height());
    Fragment& f = Put(run.link, size.width());
    f.image = description;
    f.height = size.height();
  }

  void AddText(const TRichRun& run) {
    QFont font = FontOf(_pm, run.font >= 0 ? run.font : _font);
    if (run.bold) font.setBold(true);
    if (run.italic) font.setItalic(true);
    if (run.underline || run.link >= 0) font.setUnderline(run.underline);
    const QFontMetrics fm(font);
    if (!_wrap) {
      if (!run.text.empty()) AddPiece(ToQString(run.text), font, fm, run);
      return;
    }
    // Words break at blanks; wide (CJK) characters break anywhere.
    std::wstring word;
    for (wchar_t c : run.text) {
      if (c == L' ' || IsBreakableWide(c)) {
        if (!word.empty()) AddPiece(ToQString(word), font, fm, run);
        word.clear();
        // wchar_t holds whole code points: one past the 16-bit range needs two QChars.
        AddPiece(ToQString(std::wstring(1, c)), font, fm, run);
      } else {
        word += c;
      }
    }
    if (!word.empty()) AddPiece(ToQString(word), font, fm, run);
  }

  void AddPiece(const QString& piece, const QFont& font, const QFontMetrics& fm,
                const TRichRun& run) {
    const int w = fm.horizontalAdvance(piece);
    const bool blank = piece.trimmed().isEmpty();
    if (!blank && Overflows(run.link, w)) NewLine();
    if (_wrap && _x == 0 && blank && _out.lines.size() > 1) return;
    Line& line = _out.lines.back();
    line.ascent = std::max(line.ascent, fm.ascent());
    line.descent = std::max(line.descent, fm.descent());
    Fragment& f = Put(run.link, w);
    f.text = piece;
    f.font = font;
    f.color = run.color;
  }

  // The room a fragment of `link` needs before it: after a link that ends, before one that
  // starts.
  int RoomBefore(int link) const {
    if (_linkRoom <= 0 || link == _lastLink) return 0;
    return (_lastLink >= 0 ? _linkRoom : 0) + (link >= 0 ? _linkRoom : 0);
  }

  bool Overflows(int link, int w) const {
    return _wrap && _x > 0 && _x + RoomBefore(link) + w > _width;
  }

  // A fragment `w` wide of `link` after what the line holds, with the room it needs before it.
  Fragment& Put(int link, int w) {
    _x += RoomBefore(link);
    _lastLink = link;
    Fragment f;
    f.link = link;
    f.x = _x;
    f.width = w;
    f.line = static_cast<int>(_out.lines.size()) - 1;
    _out.fragments.push_back(std::move(f));
    _x += w;
    _out.lines.back().width = _x;
    return _out.fragments.back();
  }

  void EndLine() {
    if (_linkRoom > 0 && _lastLink >= 0) _out.lines.back().width = _x + _linkRoom;
    _lastLink = -1;
  }

  void NewLine() {
    EndLine();
    _out.lines.push_back({});
    _x = 0;
  }

  // A line with nothing on it (an empty paragraph) is as high as the control's font.
  void GiveEmptyLineTheFontsHeight() {
    Line& line = _out.lines.back();
    if (line.ascent != 0) return;
    const QFontMetrics fm(FontOf(_pm, _font));
    line.ascent = fm.ascent();
    line.descent = fm.descent();
  }

  CPaintManagerUI* const _pm;
  const int _font;
  const UINT _style;
  const int _width;
  const int _linkRoom;
  const bool _wrap;
  Layout _out;
  int _x = 0;
  // The link of what was placed last on the line (-1 for plain text).
  int _lastLink = -1;
};

Layout LayoutRichText(CPaintManagerUI* pm, const TRichText& rich, int iFont, UINT uStyle, int width,
                      int linkRoom) {
  RichTextLineBuilder lines(pm, iFont, uStyle, width, linkRoom);
  for (const TRichRun& run : rich.runs) lines.Add(run);
  return lines.Finish();
}

// One rectangle for the pieces of a link that stand side by side on one line: line breaking
// cuts text into words and single wide characters, and the frame around a focused link, or
// the bubble under it, is about the whole link.
void AddLinkPiece(std::vector<TLinkInfo>& links, const RECT& rc, const CDuiString& target,
                  int index) {
  if (!links.empty()) {
    RECT& last = links.back().rc;
    if (links.back().index == index && last.right == rc.left && last.top == rc.top &&
        last.bottom == rc.bottom) {
      last.right = rc.right;
      return;
    }
  }
  links.push_back({rc, target, index});
}

}  // namespace

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc,
                                 const CDuiString& text, DWORD dwTextColor, int iFont, UINT uStyle,
                                 std::vector<TLinkInfo>* pLinks, bool bAngles, int iLinkRoom) {
  if (pLinks) pLinks->clear();
  if (text.IsEmpty() || rc.IsEmpty()) return;
  const TRichText rich = ParseRichText(text, bAngles);
  const Layout layout = LayoutRichText(pManager, rich, iFont, uStyle, rc.Width(), iLinkRoom);
  int top = rc.top;
  if (uStyle & DT_VCENTER) {
    top += (rc.Height() - layout.height) / 2;
  } else if (uStyle & DT_BOTTOM) {
    top += rc.Height() - layout.height;
  }
  hDC->save();
  hDC->setClipRect(ToQRect(rc), Qt::IntersectClip);
  const DWORD linkColor = pManager ? pManager->GetDefaultLinkFontColor() : 0xFF0000FF;
  for (const Fragment& f : layout.fragments) {
    const Line& line = layout.lines[f.line];
    int left = rc.left;
    if (uStyle & DT_CENTER) {
      left += (rc.Width() - line.width) / 2;
    } else if (uStyle & DT_RIGHT) {
      left += rc.Width() - line.width;
    }
    // A line wider than the box keeps its start: cut at one edge only.
    left = std::max<int>(left, rc.left);
    const int x = left + f.x;
    // A line made taller by {y N} keeps its text at the bottom.
    const int baseline = top + line.top + line.height - layout.lineRoom - line.descent;
    if (!f.image.IsEmpty()) {
      const RECT ir{x, baseline - f.height, x + f.width, baseline};
      DrawImageString(hDC, pManager, ir, ir, f.image);
      if (pLinks && f.link >= 0) AddLinkPiece(*pLinks, ir, rich.links[f.link], f.link);
      continue;
    }
    DWORD color = f.color ? f.color : (f.link >= 0 ? linkColor : dwTextColor);
    hDC->setFont(f.font);
    hDC->setPen(ToQColor(color));
    hDC->drawText(x, baseline, f.text);
    if (pLinks && f.link >= 0) {
      const RECT lr{x, top + line.top + layout.lineRoom, x + f.width,
                    top + line.top + line.height - layout.lineRoom};
      AddLinkPiece(*pLinks, lr, rich.links[f.link], f.link);
    }
  }
  hDC->restore();
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* pManager, const CDuiString& text, int iFont,
                                UINT uStyle, int width, bool bHtml, bool bAngles, int iLinkRoom) {
  if (bHtml) {
    const Layout layout =
        LayoutRichText(pManager, ParseRichText(text, bAngles), iFont, uStyle, width, iLinkRoom);
    return {layout.width, layout.height};
  }
  const QFontMetrics fm(FontOf(pManager, iFont));
  const QString qtext = ToQString(text);
  if ((uStyle & DT_WORDBREAK) != 0 && (uStyle & DT_SINGLELINE) == 0 && width > 0) {
    const QRect r = fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, qtext);
    return {r.width(), r.height()};
  }
  return {fm.horizontalAdvance(qtext), fm.height()};
}

}  // namespace DuiLib
