#include "duilib/UIRender.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "duilib/UIRichText.h"

namespace DuiLib {

namespace {

QColor ToQColor(DWORD argb) { return QColor::fromRgba(argb); }

QRect ToQRect(const RECT& rc) { return QRect(rc.left, rc.top, rc.Width(), rc.Height()); }

QString ToQString(const std::wstring& s) { return QString::fromStdWString(s); }

bool IsBreakableWide(wchar_t c) { return c >= 0x2E80; }

int QtAlignment(UINT uStyle) {
  int flags = 0;
  if (uStyle & DT_CENTER) {
    flags |= Qt::AlignHCenter;
  } else if (uStyle & DT_RIGHT) {
    flags |= Qt::AlignRight;
  } else {
    flags |= Qt::AlignLeft;
  }
  if (uStyle & DT_VCENTER) {
    flags |= Qt::AlignVCenter;
  } else if (uStyle & DT_BOTTOM) {
    flags |= Qt::AlignBottom;
  } else {
    flags |= Qt::AlignTop;
  }
  return flags;
}

const QFont& FontOf(CPaintManagerUI* pm, int index) {
  static const QFont fallback;
  return pm ? pm->GetFont(index) : fallback;
}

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
};

// Places the runs in lines of at most `width` (no limit for single-line text).
Layout LayoutRichText(CPaintManagerUI* pm, const TRichText& rich, int iFont, UINT uStyle,
                      int width) {
  Layout out;
  const bool wrap = (uStyle & DT_SINGLELINE) == 0 && (uStyle & DT_WORDBREAK) != 0 && width > 0;
  out.lines.push_back({});
  int x = 0;
  auto newLine = [&]() {
    out.lines.push_back({});
    x = 0;
  };
  auto place = [&](const QString& piece, const QFont& font, const QFontMetrics& fm,
                   const TRichRun& run) {
    const int w = fm.horizontalAdvance(piece);
    if (wrap && x > 0 && x + w > width && !piece.trimmed().isEmpty()) newLine();
    if (wrap && x == 0 && piece.trimmed().isEmpty() && out.lines.size() > 1) return;
    Line& line = out.lines.back();
    line.ascent = std::max(line.ascent, fm.ascent());
    line.descent = std::max(line.descent, fm.descent());
    Fragment f;
    f.text = piece;
    f.font = font;
    f.color = run.color;
    f.link = run.link;
    f.x = x;
    f.width = w;
    f.line = static_cast<int>(out.lines.size()) - 1;
    out.fragments.push_back(std::move(f));
    x += w;
    line.width = x;
  };

  for (const TRichRun& run : rich.runs) {
    if (run.newline) {
      if (out.lines.back().ascent == 0) {
        const QFontMetrics fm(FontOf(pm, iFont));
        out.lines.back().ascent = fm.ascent();
        out.lines.back().descent = fm.descent();
      }
      if ((uStyle & DT_SINGLELINE) == 0) newLine();
    }
    if (run.space > 0) {
      if (wrap && x > 0 && x + run.space > width) newLine();
      x += run.space;
      out.lines.back().width = x;
    }
    out.lines.back().minHeight = std::max(out.lines.back().minHeight, run.minLineHeight);
    if (!run.image.IsEmpty()) {
      CDuiString description;
      QSize size;
      if (!InlineImage(pm, run, description, size)) continue;
      if (wrap && x > 0 && x + size.width() > width) newLine();
      Line& line = out.lines.back();
      line.ascent = std::max(line.ascent, size.height());
      Fragment f;
      f.image = description;
      f.height = size.height();
      f.link = run.link;
      f.x = x;
      f.width = size.width();
      f.line = static_cast<int>(out.lines.size()) - 1;
      out.fragments.push_back(std::move(f));
      x += size.width();
      line.width = x;
      continue;
    }
    QFont font = FontOf(pm, run.font >= 0 ? run.font : iFont);
    if (run.bold) font.setBold(true);
    if (run.italic) font.setItalic(true);
    if (run.underline || run.link >= 0) font.setUnderline(run.underline);
    const QFontMetrics fm(font);
    if (!wrap) {
      if (!run.text.empty()) place(ToQString(run.text), font, fm, run);
      continue;
    }
    // Words break at blanks; wide (CJK) characters break anywhere.
    std::wstring word;
    for (wchar_t c : run.text) {
      if (c == L' ' || IsBreakableWide(c)) {
        if (!word.empty()) place(ToQString(word), font, fm, run);
        word.clear();
        // wchar_t holds whole code points: one past the 16-bit range needs two QChars.
        place(ToQString(std::wstring(1, c)), font, fm, run);
      } else {
        word += c;
      }
    }
    if (!word.empty()) place(ToQString(word), font, fm, run);
  }
  if (out.lines.back().ascent == 0) {
    const QFontMetrics fm(FontOf(pm, iFont));
    out.lines.back().ascent = fm.ascent();
    out.lines.back().descent = fm.descent();
  }
  int y = 0;
  for (Line& line : out.lines) {
    line.top = y;
    line.height = std::max(line.ascent + line.descent, line.minHeight);
    y += line.height;
    out.width = std::max(out.width, line.width);
  }
  out.height = y;
  return out;
}

// The image with every pixel of the mask's colour (alpha ignored) made transparent. Kept per
// image and colour; a replaced image has a new cache key, so a stale copy is never drawn.
const QPixmap& MaskedPixmap(const QPixmap& pix, DWORD mask) {
  static std::map<std::pair<qint64, DWORD>, QPixmap> cache;
  const auto key = std::make_pair(pix.cacheKey(), mask & 0x00FFFFFFu);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= 64) cache.clear();
  QImage image = pix.toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb target = mask & 0x00FFFFFFu;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if ((line[x] & 0x00FFFFFFu) == target) line[x] = 0;
    }
  }
  return cache.emplace(key, QPixmap::fromImage(std::move(image))).first->second;
}

}  // namespace

bool ParseDrawInfo(const CDuiString& description, TDrawInfo& info) {
  info = TDrawInfo();
  const std::wstring& s = description;
  if (s.find(L'=') == std::wstring::npos) {
    info.sFile = description;
    return !info.sFile.IsEmpty();
  }
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == L' ') ++i;
    const size_t eq = s.find(L'=', i);
    if (eq == std::wstring::npos) break;
    const std::wstring key = s.substr(i, eq - i);
    size_t v = eq + 1;
    if (v >= s.size() || (s[v] != L'\'' && s[v] != L'"')) break;
    const wchar_t quote = s[v];
    const size_t end = s.find(quote, v + 1);
    if (end == std::wstring::npos) break;
    const std::wstring value = s.substr(v + 1, end - v - 1);
    if (key == L"file" || key == L"res") {
      info.sFile = value;
    } else if (key == L"source") {
      info.rcSource = ParseRect(value.c_str());
      info.bHasSource = true;
    } else if (key == L"dest") {
      info.rcDest = ParseRect(value.c_str());
      info.bHasDest = true;
    } else if (key == L"corner") {
      info.rcCorner = ParseRect(value.c_str());
    } else if (key == L"fade") {
      info.uFade =
          static_cast<BYTE>(std::clamp(value.empty() ? 255 : ParseInt(value.c_str()), 0, 255));
    } else if (key == L"hole") {
      info.bHole = value == L"true";
    } else if (key == L"xtiled") {
      info.bTiledX = value == L"true";
    } else if (key == L"ytiled") {
      info.bTiledY = value == L"true";
    } else if (key == L"mask") {
      info.dwMask = ParseColor(value.c_str());
      info.bHasMask = true;
    }
    i = end + 1;
  }
  return !info.sFile.IsEmpty();
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  if ((color & 0xFF000000u) == 0) return;
  hDC->fillRect(ToQRect(rc), ToQColor(color));
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond,
                                 bool bVertical) {
  QLinearGradient g(rc.left, rc.top, bVertical ? rc.left : rc.right,
                    bVertical ? rc.bottom : rc.top);
  g.setColorAt(0, ToQColor(dwFirst));
  g.setColorAt(1, ToQColor(dwSecond));
  hDC->fillRect(ToQRect(rc), g);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
  hDC->save();
  QPen pen(ToQColor(dwPenColor));
  pen.setWidth(nSize);
  pen.setJoinStyle(Qt::MiterJoin);
  hDC->setPen(pen);
  hDC->setBrush(Qt::NoBrush);
  const qreal half = nSize / 2.0;
  hDC->drawRect(QRectF(rc.left + half, rc.top + half, rc.Width() - nSize, rc.Height() - nSize));
  hDC->restore();
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                                  DWORD dwPenColor) {
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  QPen pen(ToQColor(dwPenColor));
  pen.setWidth(nSize);
  hDC->setPen(pen);
  hDC->setBrush(Qt::NoBrush);
  const qreal half = nSize / 2.0;
  hDC->drawRoundedRect(
      QRectF(rc.left + half, rc.top + half, rc.Width() - nSize, rc.Height() - nSize), width / 2.0,
      height / 2.0);
  hDC->restore();
}

namespace {

// A rounded rectangle filled from its four corners, drawn once for each colour and radius and
// kept, and plain rectangles between them: rasterising the curved outline of every tile, button
// and badge was a fifth of a picker's first paint. The corners cover exactly the pixels the
// outline covers when drawn in place, since they fall on the same whole pixels; a partly covered
// pixel may blend one level apart, as the corner is blended in two steps. False, having drawn
// nothing, where that does not hold: a painter that scales or sits between pixels, another
// blending, or a rectangle too small for its corners.
bool FillRoundRectFromCorners(QPainter* painter, const QRect& r, qreal rx, qreal ry,
                              const QColor& colour) {
  if (rx <= 0 || ry <= 0) return false;
  const int cx = static_cast<int>(std::ceil(rx));
  const int cy = static_cast<int>(std::ceil(ry));
  if (r.width() < 2 * cx + 1 || r.height() < 2 * cy + 1) return false;
  const QTransform& t = painter->deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
      t.dy() != std::floor(t.dy()) || painter->opacity() != 1.0 ||
      painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
    return false;
  }
  struct Key {
    QRgb rgba;
    int rx2, ry2;
    bool operator<(const Key& o) const {
      return std::tie(rgba, rx2, ry2) < std::tie(o.rgba, o.rx2, o.ry2);
    }
  };
  static std::map<Key, QImage> corners;
  const Key key{colour.rgba(), static_cast<int>(rx * 2), static_cast<int>(ry * 2)};
  auto found = corners.find(key);
  if (found == corners.end()) {
    // A skin has a handful of colours and radii; a caller making up new ones stays bounded.
    if (corners.size() >= 256) corners.clear();
    // The smallest rectangle of these radii with a straight stretch on every side.
    QImage image(2 * cx + 2, 2 * cy + 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(image.rect()), rx, ry);
    p.end();
    found = corners.emplace(key, std::move(image)).first;
  }
  const QImage& image = found->second;
  const int w = image.width();
  const int h = image.height();
  painter->drawImage(QPoint(r.left(), r.top()), image, QRect(0, 0, cx, cy));
  painter->drawImage(QPoint(r.right() + 1 - cx, r.top()), image, QRect(w - cx, 0, cx, cy));
  painter->drawImage(QPoint(r.left(), r.bottom() + 1 - cy), image, QRect(0, h - cy, cx, cy));
  painter->drawImage(QPoint(r.right() + 1 - cx, r.bottom() + 1 - cy), image,
                     QRect(w - cx, h - cy, cx, cy));
  painter->fillRect(QRect(r.left() + cx, r.top(), r.width() - 2 * cx, cy), colour);
  painter->fillRect(QRect(r.left(), r.top() + cy, r.width(), r.height() - 2 * cy), colour);
  painter->fillRect(QRect(r.left() + cx, r.bottom() + 1 - cy, r.width() - 2 * cx, cy), colour);
  return true;
}

}  // namespace

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD color) {
  if ((color & 0xFF000000u) == 0) return;
  if (FillRoundRectFromCorners(hDC, ToQRect(rc), width / 2.0, height / 2.0, ToQColor(color))) {
    return;
  }
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  hDC->setPen(Qt::NoPen);
  hDC->setBrush(ToQColor(color));
  hDC->drawRoundedRect(QRectF(ToQRect(rc)), width / 2.0, height / 2.0);
  hDC->restore();
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
  hDC->save();
  QPen pen(ToQColor(dwPenColor));
  pen.setWidth(nSize);
  hDC->setPen(pen);
  hDC->drawLine(rc.left, rc.top, rc.right, rc.bottom);
  hDC->restore();
}

namespace {

// A picture drawn at another size than its own (a portrait in a tile) is scaled once and kept:
// smoothing it anew for every tile on every scroll frame cost more than the rest of the frame.
QPixmap ScaledPixmap(const QPixmap& pix, const CDuiString& file, const QRect& source,
                     const QSize& size, HDC hDC) {
  const qreal dpr = hDC->device() ? hDC->device()->devicePixelRatioF() : 1.0;
  const QSize pixels = (QSizeF(size) * dpr).toSize();
  const QString key = QStringLiteral("duilib-scaled:%1:%2,%3,%4,%5:%6x%7:%8")
                          .arg(ToQString(file))
                          .arg(source.x())
                          .arg(source.y())
                          .arg(source.width())
                          .arg(source.height())
                          .arg(pixels.width())
                          .arg(pixels.height())
                          .arg(pix.cacheKey());
  QPixmap scaled;
  if (!QPixmapCache::find(key, &scaled)) {
    scaled = pix.copy(source).scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmapCache::insert(key, scaled);
  }
  scaled.setDevicePixelRatio(dpr);
  return scaled;
}

}  // namespace

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT&, const CDuiString& description) {
  TDrawInfo info;
  if (!pManager || !ParseDrawInfo(description, info)) return false;
  const qreal dpr = hDC->device() ? hDC->device()->devicePixelRatioF() : 1.0;
  const QPixmap* pix = pManager->GetImage(info.sFile, dpr);
  if (!pix || pix->isNull()) return false;
  if (info.bHasMask) pix = &MaskedPixmap(*pix, info.dwMask);

  // Rectangles below are in the skin's units, those of the plain picture; a double-size
  // picture is read at twice their numbers.
  const qreal k = pix->devicePixelRatio();
  const auto pixels = [k](const QRect& r) {
    return QRect(qRound(r.x() * k), qRound(r.y() * k), qRound(r.width() * k),
                 qRound(r.height() * k));
  };
  const QRect whole(QPoint(0, 0), pix->deviceIndependentSize().toSize());
  QRect source = whole;
  if (info.bHasSource) source = ToQRect(info.rcSource).intersected(whole);
  QRect dest = ToQRect(rcItem);
  if (info.bHasDest) {
    dest = QRect(rcItem.left + info.rcDest.left, rcItem.top + info.rcDest.top, info.rcDest.Width(),
                 info.rcDest.Height());
  }
  if (source.isEmpty() || dest.isEmpty()) return true;

  hDC->save();
  hDC->setRenderHint(QPainter::SmoothPixmapTransform);
  if (info.uFade < 255) hDC->setOpacity(info.uFade / 255.0);
  const RECT& c = info.rcCorner;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    if (info.bTiledX || info.bTiledY) {
      QPixmap tile = pix->copy(pixels(source));
      tile.setDevicePixelRatio(k);
      hDC->drawTiledPixmap(dest, tile);
    } else if (dest.size() != source.size()) {
      hDC->drawPixmap(dest, ScaledPixmap(*pix, info.sFile, pixels(source), dest.size(), hDC));
    } else {
      hDC->drawPixmap(dest, *pix, pixels(source));
    }
    hDC->restore();
    return true;
  }
  // Nine patches: corners at their own size, edges stretched along one axis, middle both.
  const int sl = source.left();
  const int st = source.top();
  const int sw = source.width();
  const int sh = source.height();
  const int l = std::min<int>(c.left, sw);
  const int r = std::min<int>(c.right, sw - l);
  const int t = std::min<int>(c.top, sh);
  const int b = std::min<int>(c.bottom, sh - t);
  const int dl = std::min(l, dest.width() / 2 + dest.width() % 2);
  const int dr = std::min(r, dest.width() - dl);
  const int dt = std::min(t, dest.height() / 2 + dest.height() % 2);
  const int db = std::min(b, dest.height() - dt);
  const int xs[4] = {sl, sl + l, sl + sw - r, sl + sw};
  const int ys[4] = {st, st + t, st + sh - b, st + sh};
  const int xd[4] = {dest.left(), dest.left() + dl, dest.left() + dest.width() - dr,
                     dest.left() + dest.width()};
  const int yd[4] = {dest.top(), dest.top() + dt, dest.top() + dest.height() - db,
                     dest.top() + dest.height()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && info.bHole) continue;
      const QRect s(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
      const QRect d(xd[col], yd[row], xd[col + 1] - xd[col], yd[row + 1] - yd[row]);
      if (s.isEmpty() || d.isEmpty()) continue;
      hDC->drawPixmap(d, *pix, pixels(s));
    }
  }
  hDC->restore();
  return true;
}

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

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc,
                                 const CDuiString& text, DWORD dwTextColor, int iFont, UINT uStyle,
                                 std::vector<TLinkInfo>* pLinks, bool bAngles) {
  if (pLinks) pLinks->clear();
  if (text.IsEmpty() || rc.IsEmpty()) return;
  const TRichText rich = ParseRichText(text, bAngles);
  const Layout layout = LayoutRichText(pManager, rich, iFont, uStyle, rc.Width());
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
    const int baseline = top + line.top + line.height - line.descent;
    if (!f.image.IsEmpty()) {
      const RECT ir{x, baseline - f.height, x + f.width, baseline};
      DrawImageString(hDC, pManager, ir, ir, f.image);
      if (pLinks && f.link >= 0) pLinks->push_back({ir, rich.links[f.link], f.link});
      continue;
    }
    DWORD color = f.color ? f.color : (f.link >= 0 ? linkColor : dwTextColor);
    hDC->setFont(f.font);
    hDC->setPen(ToQColor(color));
    hDC->drawText(x, baseline, f.text);
    if (pLinks && f.link >= 0) {
      const RECT lr{x, top + line.top, x + f.width, top + line.top + line.height};
      pLinks->push_back({lr, rich.links[f.link], f.link});
    }
  }
  hDC->restore();
}

SIZE CRenderEngine::GetTextSize(CPaintManagerUI* pManager, const CDuiString& text, int iFont,
                                UINT uStyle, int width, bool bHtml, bool bAngles) {
  if (bHtml) {
    const Layout layout =
        LayoutRichText(pManager, ParseRichText(text, bAngles), iFont, uStyle, width);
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
