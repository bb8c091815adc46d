#include "duilib/UIText.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "duilib/UIManager.h"

namespace DuiLib {

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }

SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CControlUI::EstimateSize(szAvailable);
  if (sz.cy != 0) return sz;
  const long width =
      (sz.cx > 0 ? sz.cx : szAvailable.cx) - m_rcTextPadding.left - m_rcTextPadding.right;
  const SIZE text =
      CRenderEngine::GetTextSize(m_pManager, GetDisplayText(), m_iFont, m_uTextStyle,
                                 static_cast<int>(std::max(width, 1L)), true, m_bShowHtml);
  sz.cy = std::max<long>(text.cy, LineHeight(0)) + m_rcTextPadding.top + m_rcTextPadding.bottom;
  return sz;
}

LPCTSTR CTextUI::GetClass() const { return L"TextUI"; }

LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Text") == 0) return this;
  return CLabelUI::GetInterface(pstrName);
}

CDuiString CTextUI::GetLinkContent(int iIndex) const {
  for (const TLinkInfo& l : m_aLinks) {
    if (l.index == iIndex) return l.sLink;
  }
  return {};
}

RECT CTextUI::GetLinkRect(int iIndex) const {
  for (const TLinkInfo& l : m_aLinks) {
    if (l.index == iIndex) return l.rc;
  }
  return {};
}

void CTextUI::SetUseMaxLink(bool bUseMaxLink, int nMaxLink) {
  m_bUseMaxLink = bUseMaxLink;
  m_nMaxLink = nMaxLink < 0 ? 0 : nMaxLink;
  Invalidate();
}

int CTextUI::LinkAt(POINT pt) const {
  for (const TLinkInfo& l : m_aLinks) {
    if (l.rc.Contains(pt)) return l.index;
  }
  return -1;
}

void CTextUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) m_pParent->DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (m_pManager) {
        m_pManager->SetCursor(LinkAt(event.ptMouse) >= 0 ? UICURSOR_HAND : UICURSOR_ARROW);
      }
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      m_iPressedLink = IsEnabled() ? LinkAt(event.ptMouse) : -1;
      if (m_iPressedLink >= 0) return;
      break;
    case UIEVENT_BUTTONUP: {
      const int pressed = m_iPressedLink;
      m_iPressedLink = -1;
      if (pressed >= 0 && LinkAt(event.ptMouse) == pressed && m_pManager) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_LINK, pressed);
        return;
      }
      break;
    }
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

void CTextUI::PaintText(HDC hDC) {
  DWORD color = ResolveColor(m_sTextColorName, m_dwTextColor);
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  if (!IsEnabled() && m_pManager) color = m_pManager->GetDefaultDisabledColor();
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, GetDisplayText(), color, m_iFont, m_uTextStyle,
                              &m_aLinks, m_bShowHtml);
  if (m_bUseMaxLink) {
    std::erase_if(m_aLinks, [this](const TLinkInfo& l) { return l.index >= m_nMaxLink; });
  }
}

}  // namespace DuiLib
