/*
 * Draws a slider on top of the progress bar's value and range, and turns mouse, wheel and key
 * input into values. GetThumbRect maps the value to a place on the track and ValueAt maps a point
 * back, so the two must change together. A press sets the captured state, moves follow the pointer
 * while it lasts, and the release clears it and sends the notification. Vertical sliders grow from
 * bottom to top.
 */
#include "duilib/UISlider.h"

#include <QPainter>

#include <algorithm>
#include <cwchar>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

CSliderUI::CSliderUI() { m_dwForeColor = 0xFF2D7FF9; }

LPCTSTR CSliderUI::GetClass() const { return L"SliderUI"; }

LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Slider") == 0) return this;
  return CProgressUI::GetInterface(pstrName);
}

// The thumb travels the item's length less its own. With a width of 114, a thumb of 14 and a range
// of 0 to 100, value 50 puts it 50 from the left edge. The product is taken in 64 bits because
// value times travel can exceed an int, and an empty range leaves the thumb at the minimum end.
RECT CSliderUI::GetThumbRect() const {
  const RECT filled = FilledRect();
  if (m_bHorizontal) {
    const int travel = std::max<long>(m_rcItem.Width() - m_szThumb.cx, 0);
    const int span = m_nMax - m_nMin;
    const int left =
        m_rcItem.left +
        (span > 0 ? static_cast<int>(static_cast<long long>(m_nValue - m_nMin) * travel / span)
                  : 0);
    const int top = m_rcItem.top + (m_rcItem.Height() - m_szThumb.cy) / 2;
    (void)filled;
    return {left, top, left + m_szThumb.cx, top + m_szThumb.cy};
  }
  const int travel = std::max<long>(m_rcItem.Height() - m_szThumb.cy, 0);
  const int span = m_nMax - m_nMin;
  const int bottom =
      m_rcItem.bottom -
      (span > 0 ? static_cast<int>(static_cast<long long>(m_nValue - m_nMin) * travel / span) : 0);
  const int left = m_rcItem.left + (m_rcItem.Width() - m_szThumb.cx) / 2;
  return {left, bottom - m_szThumb.cy, left + m_szThumb.cx, bottom};
}

RECT CSliderUI::GetFocusCueRect() const {
  constexpr long kClear = 4;
  RECT rc = m_rcItem;
  if (m_bHorizontal) {
    rc.left -= kClear;
    rc.right += kClear;
  } else {
    rc.top -= kClear;
    rc.bottom += kClear;
  }
  return rc;
}

// Takes the point as the thumb's centre: with width 114, thumb 14 and range 0 to 100, a point 57
// from the left gives (57 - 7) * 100 / 100 = 50. An empty range, or an item with no room for the
// thumb to travel, gives the minimum.
int CSliderUI::ValueAt(POINT pt) const {
  const int span = m_nMax - m_nMin;
  if (span <= 0) return m_nMin;
  int value;
  if (m_bHorizontal) {
    const int travel = m_rcItem.Width() - m_szThumb.cx;
    if (travel <= 0) return m_nMin;
    value =
        m_nMin + static_cast<int>(static_cast<long long>(pt.x - m_rcItem.left - m_szThumb.cx / 2) *
                                  span / travel);
  } else {
    const int travel = m_rcItem.Height() - m_szThumb.cy;
    if (travel <= 0) return m_nMin;
    value = m_nMin +
            static_cast<int>(static_cast<long long>(m_rcItem.bottom - pt.y - m_szThumb.cy / 2) *
                             span / travel);
  }
  // Rounds to the nearest step counted from the minimum: with minimum 0 and step 10, 47 becomes 50
  // and 44 becomes 40. The clamp comes after, since rounding can pass the end: with a maximum of
  // 95, 95 rounds to 100 and is brought back.
  if (m_nStep > 1) value = m_nMin + (value - m_nMin + m_nStep / 2) / m_nStep * m_nStep;
  return std::clamp(value, m_nMin, m_nMax);
}

bool CSliderUI::KeyValue(UINT key, int& value) const {
  const int step = std::max(m_nStep, 1);
  // A page is at least one step: a range of 50 with step 8 gives 8, not 5.
  const int page = std::max((m_nMax - m_nMin) / 10, step);
  switch (key) {
    case VK_LEFT:
    case VK_DOWN:
      value = m_nValue - step;
      break;
    case VK_RIGHT:
    case VK_UP:
      value = m_nValue + step;
      break;
    case VK_PRIOR:
      value = m_nValue + page;
      break;
    case VK_NEXT:
      value = m_nValue - page;
      break;
    case VK_HOME:
      value = m_nMin;
      break;
    case VK_END:
      value = m_nMax;
      break;
    default:
      return false;
  }
  value = std::clamp(value, m_nMin, m_nMax);
  return true;
}

void CSliderUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) m_pParent->DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    // The second press of a quick pair comes as a double click, so it must start a drag as well.
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_CAPTURED;
        SetValue(ValueAt(event.ptMouse));
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) SetValue(ValueAt(event.ptMouse));
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Moves change the value without a notification; one goes out here, after the last
        // position is taken.
        SetValue(ValueAt(event.ptMouse));
        m_uButtonState &= ~UISTATE_CAPTURED;
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED, m_nValue);
      }
      return;
    case UIEVENT_MOUSEENTER:
      m_uButtonState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN: {
      int value = m_nValue;
      if (!m_bKeyboard || !IsEnabled() || !KeyValue(static_cast<UINT>(event.wParam), value)) {
        CProgressUI::DoEvent(event);
        return;
      }
      // Runs even when the value is already at its end, so the key is consumed there, but no
      // notification follows.
      if (m_pManager) m_pManager->Navigator().HandKeysTo(this, true);
      if (value == m_nValue) return;
      SetValue(value);
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED, m_nValue);
      return;
    }
    case UIEVENT_SCROLLWHEEL:
      if (!IsEnabled()) return;
      // A zero low word steps up, any other steps down; the notification goes out with no check
      // for a change.
      SetValue(m_nValue + (LOWORD(event.wParam) == 0 ? m_nStep : -m_nStep));
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED, m_nValue);
      return;
    default:
      CProgressUI::DoEvent(event);
  }
}

void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"thumbimage") {
    m_sThumbImage = pstrValue;
  } else if (name == L"thumbhotimage") {
    m_sThumbHotImage = pstrValue;
  } else if (name == L"thumbsize") {
    m_szThumb = ParseSize(pstrValue);
  } else if (name == L"thumbcolor") {
    m_dwThumbColor = ParseColor(pstrValue);
  } else if (name == L"step") {
    SetChangeStep(ParseInt(pstrValue));
  } else if (name == L"keyboard") {
    m_bKeyboard = ParseBool(pstrValue);
  } else {
    CProgressUI::SetAttribute(pstrName, pstrValue);
  }
}

void CSliderUI::PaintStatusImage(HDC hDC) {
  // A thin track under the thumb, filled up to the value.
  RECT track = m_rcItem;
  RECT filled = FilledRect();
  if (m_bHorizontal) {
    const int mid = (m_rcItem.top + m_rcItem.bottom) / 2;
    track.top = filled.top = mid - 2;
    track.bottom = filled.bottom = mid + 2;
  } else {
    const int mid = (m_rcItem.left + m_rcItem.right) / 2;
    track.left = filled.left = mid - 2;
    track.right = filled.right = mid + 2;
  }
  if (m_dwBackColor == 0) CRenderEngine::FillRoundRect(hDC, track, 4, 4, 0xFFE3E5EA);
  if (m_dwForeColor && !filled.IsEmpty()) {
    CRenderEngine::FillRoundRect(hDC, filled, 4, 4, m_dwForeColor);
  }
  if (!m_sForeImage.IsEmpty()) {
    // The image gets the full filled area, because the local rectangle was narrowed to the 4-pixel
    // track above.
    const RECT f = FilledRect();
    DrawImage(hDC, m_sForeImage, &f);
  }
  const RECT thumb = GetThumbRect();
  const CDuiString& image = (m_uButtonState & UISTATE_HOT) && !m_sThumbHotImage.IsEmpty()
                                ? m_sThumbHotImage
                                : m_sThumbImage;
  if (!image.IsEmpty()) {
    DrawImage(hDC, image, &thumb);
    return;
  }
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  hDC->setPen(QPen(QColor::fromRgba(m_dwThumbColor), 2));
  hDC->setBrush(Qt::white);
  // The pen is 2 wide and centred on the edge, so an inset of 1 keeps the outline inside the
  // thumb: 14 becomes an ellipse of 12 plus 1 on each side.
  hDC->drawEllipse(QRectF(thumb.left + 1, thumb.top + 1, thumb.Width() - 2, thumb.Height() - 2));
  hDC->restore();
}

}  // namespace DuiLib
