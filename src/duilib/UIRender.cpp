#include "duilib/UIRender.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"

namespace DuiLib {

namespace render {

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

}  // namespace render

using namespace render;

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

}  // namespace DuiLib
