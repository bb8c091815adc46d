/*
 * Turns mouse and key events into the bits of m_uButtonState and paints the background, images and
 * text from those bits. A press inside sets the pushed and captured bits, moves switch the pushed
 * bit while the capture lasts, and a release inside ends in Activate(), which sends the click. The
 * painters test pushed before hot, and a state with no value of its own falls through to the next
 * one, down to the resting look.
 */
#include "duilib/UIButton.h"

#include <cwchar>
#include <string_view>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Button") == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

UINT CButtonUI::GetControlFlags() const { return IsEnabled() ? 1u : 0u; }

// The base class may refuse, and then no click is sent. The keys and the mouse release both come
// through here.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Dropping the captured bit also cancels a press in progress: the release that follows finds no
  // capture and does not click.
  if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::DoEvent(TEventUI& event) {
  // With the mouse disabled, mouse events go to the parent instead, or are dropped when there is
  // none. Other events still reach the switch.
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) m_pParent->DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      // Keys act on the press, without showing the pushed look. Other keys end here too and do not
      // reach CLabelUI.
      if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) Activate();
      return;
    case UIEVENT_BUTTONDOWN:
    // A double click counts as a press, so the second of two quick clicks also gets its own click
    // on release.
    case UIEVENT_DBLCLICK:
      if (m_rcItem.Contains(event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (m_rcItem.Contains(event.ptMouse)) {
          m_uButtonState |= UISTATE_PUSHED;
        } else {
          // Only the pushed look goes when the pointer leaves; the capture stays, so coming back
          // before the release shows the button pushed again.
          m_uButtonState &= ~UISTATE_PUSHED;
        }
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Both bits are cleared before Activate(), so whoever handles the click finds the button
        // already released.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (m_rcItem.Contains(event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      // Enter and leave go on to CLabelUI after the state change, unlike the cases that return.
      break;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      break;
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(UICURSOR_ARROW);
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // The view makes == compare text rather than pointers. pstrName must not be null, and case
  // matters.
  const std::wstring_view name = pstrName;
  if (name == L"normalimage") {
    SetNormalImage(pstrValue);
  } else if (name == L"hotimage") {
    SetHotImage(pstrValue);
  } else if (name == L"pushedimage") {
    SetPushedImage(pstrValue);
  } else if (name == L"focusedimage") {
    m_sFocusedImage = pstrValue;
  } else if (name == L"disabledimage") {
    m_sDisabledImage = pstrValue;
  } else if (name == L"foreimage") {
    SetForeImage(pstrValue);
  } else if (name == L"hotforeimage") {
    SetHotForeImage(pstrValue);
  } else if (name == L"pushedforeimage") {
    m_sPushedForeImage = pstrValue;
  } else if (name == L"hotbkcolor") {
    m_dwHotBkColor = ParseColor(pstrValue);
  } else if (name == L"pushedbkcolor") {
    m_dwPushedBkColor = ParseColor(pstrValue);
  } else if (name == L"disabledbkcolor") {
    m_dwDisabledBkColor = ParseColor(pstrValue);
  } else if (name == L"hottextcolor") {
    m_dwHotTextColor = ParseColor(pstrValue);
  } else if (name == L"pushedtextcolor") {
    m_dwPushedTextColor = ParseColor(pstrValue);
  } else if (name == L"xmlhottextcolor") {
    m_sHotTextColorName = pstrValue;
  } else if (name == L"xmlpushedtextcolor") {
    m_sPushedTextColorName = pstrValue;
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
}

void CButtonUI::PaintBkColor(HDC hDC) {
  DWORD color = m_dwBackColor;
  // Colour 0 means "not set", so a pushed and hot button with pushed colour 0 and hot colour
  // 0xFFEEEEEE is filled with 0xFFEEEEEE.
  if (!IsEnabled() && m_dwDisabledBkColor) {
    color = m_dwDisabledBkColor;
  } else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor) {
    color = m_dwPushedBkColor;
  } else if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) {
    color = m_dwHotBkColor;
  }
  if (color == 0) return;
  // This compares colours, not states: a hot colour equal to m_dwBackColor is also painted by
  // CLabelUI.
  if (color == m_dwBackColor) {
    // The resting look may be a gradient ("bkcolor2").
    CLabelUI::PaintBkColor(hDC);
  } else if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    CRenderEngine::FillRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy, color);
  } else {
    CRenderEngine::DrawColor(hDC, m_rcItem, color);
  }
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  const CDuiString* image = &m_sNormalImage;
  if (!IsEnabled() && !m_sDisabledImage.IsEmpty()) {
    image = &m_sDisabledImage;
  } else if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.IsEmpty()) {
    image = &m_sPushedImage;
  } else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.IsEmpty()) {
    // Focus is tested last, so a focused button under the pointer shows its hot image if it has
    // one.
    image = &m_sHotImage;
  } else if (IsFocused() && !m_sFocusedImage.IsEmpty()) {
    image = &m_sFocusedImage;
  }
  if (!image->IsEmpty()) DrawImage(hDC, *image);
  const CDuiString* fore = &m_sForeImage;
  if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedForeImage.IsEmpty()) {
    // The foreground is chosen separately and drawn second, over the status image. A pushed button
    // without a pushed foreground takes the hot one, even if the hot bit is not set.
    fore = &m_sPushedForeImage;
  } else if ((m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) && !m_sHotForeImage.IsEmpty()) {
    fore = &m_sHotForeImage;
  }
  if (!fore->IsEmpty()) DrawImage(hDC, *fore);
}

// A pushed button without a pushed colour borrows the hot one; 0 tells PaintText that neither is
// set.
DWORD CButtonUI::StateTextColor() const {
  if (m_uButtonState & UISTATE_PUSHED) {
    const DWORD c = ResolveColor(m_sPushedTextColorName, m_dwPushedTextColor);
    if (c) return c;
  }
  if (m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) {
    const DWORD c = ResolveColor(m_sHotTextColorName, m_dwHotTextColor);
    if (c) return c;
  }
  return 0;
}

void CButtonUI::PaintText(HDC hDC) {
  const DWORD state = IsEnabled() ? StateTextColor() : 0;
  // Without a state colour, and whenever the button is disabled, the label picks the colour and
  // draws the text itself.
  if (state == 0) {
    CLabelUI::PaintText(hDC);
    return;
  }
  // The padding is taken off a copy, so m_rcItem keeps the full area that hit tests use. With left
  // at 100 and a left padding of 22, text starts at 122.
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  if (m_bShowHtml) {
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, GetDisplayText(), state, m_iFont, m_uTextStyle,
                                nullptr, true);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, GetDisplayText(), state, m_iFont, m_uTextStyle);
  }
}

}  // namespace DuiLib
