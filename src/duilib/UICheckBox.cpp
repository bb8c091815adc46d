/*
 * Sets up a left-aligned label beside a check box and, when the skin gives no images, draws the
 * box and its tick with the painter.
 */
#include "duilib/UICheckBox.h"

#include <QPainter>
#include <QPainterPath>

#include <cwchar>

namespace DuiLib {

CCheckBoxUI::CCheckBoxUI() {
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
  // Keeps the text clear of the box, which ends about 17 pixels from the left edge.
  m_rcTextPadding.left = 22;
}

LPCTSTR CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"CheckBox") == 0) return this;
  return COptionUI::GetInterface(pstrName);
}

void CCheckBoxUI::PaintStatusImage(HDC hDC) {
  // Either image alone hands all the status painting to COptionUI.
  if (!m_sNormalImage.IsEmpty() || !m_sSelectedImage.IsEmpty()) {
    COptionUI::PaintStatusImage(hDC);
    return;
  }
  const int size = 16;
  // Half-pixel offsets let the one-pixel outline cover whole pixels: in a 32-pixel row the box
  // starts 8.5 down and is 15 wide.
  const QRectF box(m_rcItem.left + 1.5, m_rcItem.top + (m_rcItem.Height() - size) / 2 + 0.5,
                   size - 1, size - 1);
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  const QColor accent(0x2D, 0x7F, 0xF9);
  if (m_bSelected) {
    hDC->setPen(Qt::NoPen);
    hDC->setBrush(IsEnabled() ? accent : QColor(0xB8, 0xB8, 0xB9));
    hDC->drawRoundedRect(box, 3, 3);
    QPainterPath tick;
    tick.moveTo(box.left() + 3.5, box.center().y());
    tick.lineTo(box.left() + 6.5, box.bottom() - 4);
    tick.lineTo(box.right() - 3.5, box.top() + 4.5);
    QPen pen(Qt::white, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    hDC->setPen(pen);
    // Without this the accent brush would also fill the open tick path.
    hDC->setBrush(Qt::NoBrush);
    hDC->drawPath(tick);
  } else {
    hDC->setPen(QPen((m_uButtonState & UISTATE_HOT) ? accent : QColor(0xB8, 0xB8, 0xB9), 1));
    hDC->setBrush(Qt::white);
    hDC->drawRoundedRect(box, 3, 3);
  }
  hDC->restore();
}

}  // namespace DuiLib
