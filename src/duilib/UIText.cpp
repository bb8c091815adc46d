#include "duilib/UIText.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"

namespace DuiLib {

namespace {

// The keys' frame reaches 4 pixels out of the rectangle it is given, which is the link's
// and one pixel more at either side: a link the keys reach keeps that much blank beside it,
// and two pixels between the frame and the next character, so the frame stands between
// characters, clear of them. Lines keep half as much above and below.
constexpr int kKeyLinkRoom = 7;

}  // namespace

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }

int CTextUI::LinkRoom() const { return m_bLinkKeys ? kKeyLinkRoom : 0; }

SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CControlUI::EstimateSize(szAvailable);
  if (sz.cy != 0) return sz;
  const long width =
      (sz.cx > 0 ? sz.cx : szAvailable.cx) - m_rcTextPadding.left - m_rcTextPadding.right;
  const SIZE text = CRenderEngine::GetTextSize(m_pManager, GetDisplayText(), m_iFont, m_uTextStyle,
                                               static_cast<int>(std::max(width, 1L)), true,
                                               m_bShowHtml, LinkRoom());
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

void CTextUI::SetLinkKeys(bool bLinkKeys) {
  if (m_bLinkKeys == bLinkKeys) return;
  m_bLinkKeys = bLinkKeys;
  NeedUpdate();
}

bool CTextUI::IsKeyboardStop() const {
  return m_bLinkKeys && IsMouseEnabled() && GetDisplayText().Find(L"{a") >= 0;
}

RECT CTextUI::GetFocusCueRect() const {
  for (const TLinkInfo& l : m_aLinks) {
    // The frame is drawn around this, outside it, in the room the layout kept beside the link.
    if (l.index == m_iFocusLink) return {l.rc.left - 1, l.rc.top, l.rc.right + 1, l.rc.bottom};
  }
  return m_rcItem;
}

std::vector<int> CTextUI::LinkOrder() const {
  std::vector<int> order;
  for (const TLinkInfo& l : m_aLinks) {
    if (std::find(order.begin(), order.end(), l.index) == order.end()) order.push_back(l.index);
  }
  std::sort(order.begin(), order.end());
  return order;
}

void CTextUI::FocusLink(int iIndex) {
  m_iFocusLink = iIndex;
  const RECT rc = GetFocusCueRect();
  // A long text scrolls in its box: the focused link comes into sight.
  for (CControlUI* p = GetParent(); p; p = p->GetParent()) {
    auto* box = static_cast<CContainerUI*>(p->GetInterface(L"Container"));
    if (!box || !box->GetVerticalScrollBar()) continue;
    const RECT& view = box->GetPos();
    SIZE pos = box->GetScrollPos();
    if (rc.top < view.top) {
      pos.cy -= view.top - rc.top;
    } else if (rc.bottom > view.bottom) {
      pos.cy += rc.bottom - view.bottom;
    } else {
      break;
    }
    box->SetScrollPos(pos);
    break;
  }
  Invalidate();
  if (m_pManager) m_pManager->Invalidate();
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
    case UIEVENT_SETFOCUS:
      if (m_bLinkKeys) {
        const std::vector<int> order = LinkOrder();
        if (!order.empty() && std::find(order.begin(), order.end(), m_iFocusLink) == order.end()) {
          FocusLink(order.front());
        }
      }
      break;
    case UIEVENT_KEYDOWN:
      if (m_bLinkKeys && IsEnabled()) {
        const std::vector<int> order = LinkOrder();
        if (order.empty()) break;
        auto at = std::find(order.begin(), order.end(), m_iFocusLink);
        const int i = at == order.end() ? 0 : static_cast<int>(at - order.begin());
        const int last = static_cast<int>(order.size()) - 1;
        switch (event.wParam) {
          case VK_LEFT:
          case VK_UP:
            FocusLink(order[std::max(i - 1, 0)]);
            return;
          case VK_RIGHT:
          case VK_DOWN:
            FocusLink(order[std::min(i + 1, last)]);
            return;
          case VK_HOME:
            FocusLink(order.front());
            return;
          case VK_END:
            FocusLink(order.back());
            return;
          case VK_RETURN:
          case VK_SPACE:
            FocusLink(order[i]);
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_LINK, m_iFocusLink);
            return;
          default:
            break;
        }
      }
      break;
    case UIEVENT_BUTTONUP: {
      const int pressed = m_iPressedLink;
      m_iPressedLink = -1;
      if (pressed >= 0 && LinkAt(event.ptMouse) == pressed && m_pManager) {
        // The keys go on from the link clicked last.
        if (m_bLinkKeys) m_iFocusLink = pressed;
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

void CTextUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"linkkeys") == 0) {
    SetLinkKeys(ParseBool(pstrValue));
  } else {
    CLabelUI::SetAttribute(pstrName, pstrValue);
  }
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
                              &m_aLinks, m_bShowHtml, LinkRoom());
  if (m_bUseMaxLink) {
    std::erase_if(m_aLinks, [this](const TLinkInfo& l) { return l.index >= m_nMaxLink; });
  }
  // Keys that came before the first paint (a dialog opening on this text) found no links yet:
  // they stand on the first one, which the frame drawn after this paint goes around.
  if (m_bLinkKeys && IsFocused()) {
    const std::vector<int> order = LinkOrder();
    if (!order.empty() && std::find(order.begin(), order.end(), m_iFocusLink) == order.end())
      m_iFocusLink = order.front();
  }
}

}  // namespace DuiLib
