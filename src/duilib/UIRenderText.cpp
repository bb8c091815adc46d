#include "duilib/UIRender.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"

namespace DuiLib {

using namespace render;

namespace {

// What shaping depends on; built from the font's fields, which is a fraction of the cost of
// QFont::key() and of shaping a caption.
struct ShapeKey {
  QString family;
  QString text;
  qreal pointSize, letterSpacing, wordSpacing;
  int pixelSize, weight, stretch, dpi, direction, flags, strategy;
  bool operator==(const ShapeKey&) const = default;
};

struct ShapeKeyHash {
  std::size_t operator()(const ShapeKey& k) const {
    return qHashMulti(0, k.family, k.text, k.pixelSize, k.weight, k.dpi, k.flags);
  }
};

using ShapedLines = std::unordered_map<ShapeKey, std::unique_ptr<QTextLayout>, ShapeKeyHash>;

// A thread's shaped lines. The application thread's are also emptied when the application
// goes, because the lines hold fonts, which must go before the application takes Qt's font
// data down. Either may come first: a QApplication kept in a static outlives the thread's
// objects at exit, a QApplication in main goes before them.
struct ShapedLinesCache {
  ShapedLines lines;
  bool dropWithApplication = false;
  ~ShapedLinesCache();
};

// The cache the application's post routine empties, while it exists. Both are trivially
// destructible, so they stay usable however late in the exit the post routine runs.
std::mutex g_appCacheMutex;
ShapedLinesCache* g_appCache = nullptr;
// Set once this thread's cache is destroyed: text painted after that is not cached.
thread_local bool t_cacheGone = false;

ShapedLinesCache::~ShapedLinesCache() {
  t_cacheGone = true;
  const std::lock_guard<std::mutex> lock(g_appCacheMutex);
  if (g_appCache == this) g_appCache = nullptr;
}

void DropAppShapedLines() {
  const std::lock_guard<std::mutex> lock(g_appCacheMutex);
  if (!g_appCache) return;
  g_appCache->lines.clear();
  // A later application registers again.
  g_appCache->dropWithApplication = false;
  g_appCache = nullptr;
}

// Null once the thread's cache is gone.
ShapedLines* ShapedLinesOfThisThread() {
  if (t_cacheGone) return nullptr;
  // Painting is the UI thread's; a thread of its own would keep its own.
  thread_local ShapedLinesCache cache;
  QCoreApplication* app = QCoreApplication::instance();
  if (!cache.dropWithApplication && app && QThread::currentThread() == app->thread()) {
    cache.dropWithApplication = true;
    {
      const std::lock_guard<std::mutex> lock(g_appCacheMutex);
      g_appCache = &cache;
    }
    qAddPostRoutine(DropAppShapedLines);
  }
  return &cache.lines;
}

// One line of text shaped once for each font, resolution, direction and text: the captions of
// every tile's buttons, and the names each time a picker opens, were shaped again at every
// paint. Null when the text makes no line, and at the very end of the thread.
const QTextLayout* ShapedLine(QPainter* painter, const QFont& font, Qt::LayoutDirection direction,
                              const QString& text) {
  ShapedLines* cache = ShapedLinesOfThisThread();
  if (!cache) return nullptr;
  ShapedLines& shaped = *cache;
  ShapeKey key{font.family(),
               text,
               font.pointSizeF(),
               font.letterSpacing(),
               font.wordSpacing(),
               font.pixelSize(),
               font.weight(),
               font.stretch(),
               painter->device() ? painter->device()->logicalDpiY() : 0,
               static_cast<int>(direction),
               (font.italic() ? 1 : 0) | (font.kerning() ? 2 : 0) |
                   static_cast<int>(font.capitalization()) << 2 |
                   static_cast<int>(font.hintingPreference()) << 6 |
                   static_cast<int>(font.letterSpacingType()) << 9 |
                   static_cast<int>(font.styleHint()) << 10,
               static_cast<int>(font.styleStrategy())};
  if (auto found = shaped.find(key); found != shaped.end()) return found->second.get();
  auto layout = std::make_unique<QTextLayout>(text, font);
  // Keeps the shaped glyphs past endLayout() for draw(), which would otherwise shape again.
  layout->setCacheEnabled(true);
  QTextOption option = layout->textOption();
  // A painter of no set direction lets each text find its own, as QPainter does.
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);
  layout->setTextOption(option);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
  }
  layout->endLayout();
  if (!line.isValid()) return nullptr;
  // The texts of a few windows are a few hundred; past a thousand the cache starts again.
  if (shaped.size() >= 1024) shaped.clear();
  return shaped.emplace(std::move(key), std::move(layout)).first->second.get();
}

// A single line of plain text measured and drawn from one shaping, where QPainter's
// rectangle drawing would shape it a second time after the fit test: text was a quarter of a
// picker's first paint, and its shaping a third of that. Places and clips the line exactly as
// QPainter::drawText(rect, flags | Qt::TextSingleLine, text) does. Draws nothing for text too
// wide for `r`, which the caller elides or cuts, and for what it leaves to QPainter: line
// breaks, tabs and spaces at the end (whose widths QPainter counts apart), decorated fonts,
// painters set to right-to-left.
enum class LineDrawn { kDrawn, kTooWide, kLeftToQPainter };

LineDrawn DrawFittingLine(QPainter* painter, const QRect& r, int flags, const QString& text) {
  const Qt::LayoutDirection direction = painter->layoutDirection();
  if (direction == Qt::RightToLeft) return LineDrawn::kLeftToQPainter;
  const QFont& font = painter->font();
  if (font.underline() || font.overline() || font.strikeOut()) return LineDrawn::kLeftToQPainter;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9C || u == QChar::LineSeparator ||
        u == QChar::ParagraphSeparator) {
      return LineDrawn::kLeftToQPainter;
    }
  }
  if (text.back().isSpace()) return LineDrawn::kLeftToQPainter;
  const QTextLayout* layout = ShapedLine(painter, font, direction, text);
  if (!layout) return LineDrawn::kLeftToQPainter;
  const QTextLine line = layout->lineAt(0);
  const qreal width = line.naturalTextWidth();
  // The fit test QFontMetrics::horizontalAdvance made: whole pixels.
  if (qRound(width) > r.width()) return LineDrawn::kTooWide;
  const qreal height = line.ascent() + line.descent();
  qreal yoff = 0;
  if (flags & Qt::AlignBottom) {
    yoff = r.height() - height;
  } else if (flags & Qt::AlignVCenter) {
    yoff = (r.height() - height) / 2;
  }
  qreal xoff = 0;
  if (flags & Qt::AlignRight) {
    xoff = r.width() - width;
  } else if (flags & Qt::AlignHCenter) {
    xoff = (r.width() - width) / 2;
  }
  const QRectF area(r);
  const bool clip = !area.contains(QRectF(area.x() + xoff, area.y() + yoff, width, height));
  if (clip) {
    painter->save();
    painter->setClipRect(area, Qt::IntersectClip);
  }
  const qreal advance = line.horizontalAdvance();
  xoff = 0;
  if (flags & Qt::AlignRight) {
    xoff = area.width() - advance;
  } else if (flags & Qt::AlignHCenter) {
    xoff = (area.width() - advance) / 2;
  }
  line.draw(painter, QPointF(area.x() + xoff, area.y() + yoff));
  if (clip) painter->restore();
  return LineDrawn::kDrawn;
}

}  // namespace

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc,
                             const CDuiString& text, DWORD dwTextColor, int iFont, UINT uStyle) {
  if (text.IsEmpty() || rc.IsEmpty()) return;
  hDC->save();
  const QFont& font = FontOf(pManager, iFont);
  hDC->setFont(font);
  hDC->setPen(ToQColor(dwTextColor));
  QString qtext = ToQString(text);
  int flags = QtAlignment(uStyle);
  const QRect r = ToQRect(rc);
  if ((uStyle & DT_SINGLELINE) != 0 || (uStyle & DT_WORDBREAK) == 0) {
    const LineDrawn line = DrawFittingLine(hDC, r, flags, qtext);
    if (line == LineDrawn::kDrawn) {
      hDC->restore();
      return;
    }
    flags |= Qt::TextSingleLine;
    const QFontMetrics fm(font);
    // Text already found too wide is not measured again.
    if (line == LineDrawn::kTooWide || fm.horizontalAdvance(qtext) > r.width()) {
      if (uStyle & DT_END_ELLIPSIS) {
        qtext = fm.elidedText(qtext, Qt::ElideRight, r.width());
      } else {
        // Centred or right-aligned text that does not fit would lose its start and its end;
        // it starts at the padding like left-aligned text and is cut only at the far edge.
        flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
      }
    }
  } else {
    flags |= Qt::TextWordWrap;
    // Text written for Windows ends its lines with CR or CR LF, which Qt would draw as spaces.
    qtext.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  }
  hDC->drawText(r, flags, qtext);
  hDC->restore();
}

}  // namespace DuiLib
