/*
 * Turns an image description into drawing: the text is parsed into a TDrawInfo, the paint manager
 * supplies the picture, a mask colour is cleared if one is given, and the result is tiled, scaled,
 * copied or cut into nine patches. Masked copies are kept in a map here and scaled ones in Qt's
 * pixmap cache, both keyed by the picture's cache key, so the costly work is not repeated for each
 * paint. Geometry stays in skin units until a picture is read, when it is converted to picture
 * pixels.
 */
#include "duilib/UIRender.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"

namespace DuiLib {

using namespace render;

namespace {

// The image with every pixel of the mask's colour (alpha ignored) made transparent. Kept per
// image and colour; a replaced image has a new cache key, so a stale copy is never drawn.
const QPixmap& MaskedPixmap(const QPixmap& pix, DWORD mask) {
  static std::map<std::pair<qint64, DWORD>, QPixmap> cache;
  const auto key = std::make_pair(pix.cacheKey(), mask & 0x00FFFFFFu);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Clearing destroys the pixmaps earlier calls returned by reference, so a caller may use a
  // result only until the next call.
  if (cache.size() >= 64) cache.clear();
  // Unpremultiplied 32-bit pixels keep their colour apart from alpha, so a half-transparent pixel
  // still compares equal to the mask.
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

// Parsing stops at the first malformed pair but keeps the pairs read before it; unknown keys are
// skipped. The result tells only whether a file was named, not whether it can be loaded.
bool ParseDrawInfo(const CDuiString& description, TDrawInfo& info) {
  info = TDrawInfo();
  const std::wstring& s = description;
  // A path that itself contains an equals sign has to be given in the file='...' form, or it is
  // read as a key.
  if (s.find(L'=') == std::wstring::npos) {
    info.sFile = description;
    return !info.sFile.IsEmpty();
  }
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == L' ') ++i;
    // For "file='a.png' fade='128'" the sign is found at 4, the quotes at 5 and 11, and the next
    // round starts at 12. A blank before the sign would become part of the key, which then matches
    // nothing.
    const size_t eq = s.find(L'=', i);
    if (eq == std::wstring::npos) break;
    const std::wstring key = s.substr(i, eq - i);
    size_t v = eq + 1;
    if (v >= s.size() || (s[v] != L'\'' && s[v] != L'"')) break;
    const wchar_t quote = s[v];
    // Only the same kind of quote ends the value, so the other kind may appear inside it.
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
      // An empty value means opaque. Clamping comes before the cast to a byte: 300 gives 255,
      // where the cast alone would wrap it to 44.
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

namespace {

// A picture drawn at another size than its own (a portrait in a tile) is scaled once and kept:
// smoothing it anew for every tile on every scroll frame cost more than the rest of the frame.
QPixmap ScaledPixmap(const QPixmap& pix, const CDuiString& file, const QRect& source,
                     const QSize& size, HDC hDC) {
  const qreal dpr = hDC->device() ? hDC->device()->devicePixelRatioF() : 1.0;
  // The size is in device pixels, so a 40 by 40 target on a double-density device is scaled to 80
  // by 80 and stays sharp.
  const QSize pixels = (QSizeF(size) * dpr).toSize();
  // The picture's cache key is part of this one, so a masked copy or a reloaded picture under the
  // same file name gets its own entry.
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
  // Set on the returned copy each time, as the key holds only the pixel size: 40 units at ratio 2
  // and 80 units at ratio 1 share one entry.
  scaled.setDevicePixelRatio(dpr);
  return scaled;
}

}  // namespace

// False means there is no manager, no file name or no loadable picture. An empty source or target
// draws nothing yet returns true.
bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT&, const CDuiString& description) {
  TDrawInfo info;
  if (!pManager || !ParseDrawInfo(description, info)) return false;
  const qreal dpr = hDC->device() ? hDC->device()->devicePixelRatioF() : 1.0;
  const QPixmap* pix = pManager->GetImage(info.sFile, dpr);
  if (!pix || pix->isNull()) return false;
  // Masking comes before the ratio and size are read, so everything below works on the masked
  // copy.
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
  // Cut to the picture, so a source reaching past its edge never reads outside it; one wholly
  // outside becomes empty and draws nothing.
  if (info.bHasSource) source = ToQRect(info.rcSource).intersected(whole);
  QRect dest = ToQRect(rcItem);
  if (info.bHasDest) {
    dest = QRect(rcItem.left + info.rcDest.left, rcItem.top + info.rcDest.top, info.rcDest.Width(),
                 info.rcDest.Height());
  }
  if (source.isEmpty() || dest.isEmpty()) return true;

  hDC->save();
  hDC->setRenderHint(QPainter::SmoothPixmapTransform);
  // This replaces the painter's opacity until the restore, which every path below has to reach.
  if (info.uFade < 255) hDC->setOpacity(info.uFade / 255.0);
  const RECT& c = info.rcCorner;
  if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
    if (info.bTiledX || info.bTiledY) {
      QPixmap tile = pix->copy(pixels(source));
      // With the ratio set, a tile 20 pixels wide from a double-size picture covers 10 units.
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
  // Margins wider than the source are cut, left and top first, so the two sides never overlap.
  const int l = std::min<int>(c.left, sw);
  const int r = std::min<int>(c.right, sw - l);
  const int t = std::min<int>(c.top, sh);
  const int b = std::min<int>(c.bottom, sh - t);
  // In a target too small for both corners, the first gets at most half, rounded up, and the
  // second what remains: width 7 with margins of 5 gives 4 and 3, leaving no middle.
  const int dl = std::min(l, dest.width() / 2 + dest.width() % 2);
  const int dr = std::min(r, dest.width() - dl);
  const int dt = std::min(t, dest.height() / 2 + dest.height() % 2);
  const int db = std::min(b, dest.height() - dt);
  // Neighbouring entries bound a column or row. A source 30 wide with margins of 10 gives 0, 10,
  // 20, 30; a target 100 wide at 0 gives 0, 10, 90, 100, so the middle 10 stretch over 80.
  const int xs[4] = {sl, sl + l, sl + sw - r, sl + sw};
  const int ys[4] = {st, st + t, st + sh - b, st + sh};
  // The far edge is left plus width because QRect::right() lies one less.
  const int xd[4] = {dest.left(), dest.left() + dl, dest.left() + dest.width() - dr,
                     dest.left() + dest.width()};
  const int yd[4] = {dest.top(), dest.top() + dt, dest.top() + dest.height() - db,
                     dest.top() + dest.height()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && info.bHole) continue;
      const QRect s(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]);
      const QRect d(xd[col], yd[row], xd[col + 1] - xd[col], yd[row + 1] - yd[row]);
      // A zero margin or a squeezed-out middle leaves an empty patch.
      if (s.isEmpty() || d.isEmpty()) continue;
      hDC->drawPixmap(d, *pix, pixels(s));
    }
  }
  hDC->restore();
  return true;
}

}  // namespace DuiLib
