#include "duilib/UIScrollBar.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

namespace {
constexpr int kMinThumb = 24;
}

CScrollBarUI::CScrollBarUI() {
  m_cxyFixed.cx = 8;
  m_cxyFixed.cy = 8;
}

LPCTSTR CScrollBarUI::GetClass() const { return L"ScrollBarUI"; }

LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ScrollBar") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CScrollBarUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
  NeedParentUpdate();
}

void CScrollBarUI::SetScrollRange(int nRange) {
  m_nRange = std::max(nRange, 0);
  m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nRange);
  UpdateThumb();
}

void CScrollBarUI::SetScrollPos(int nPos) {
  m_nScrollPos = std::clamp(nPos, 0, m_nRange);
  UpdateThumb();
}

void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  UpdateThumb();
}

void CScrollBarUI::UpdateThumb() {
  const RECT rc = m_rcItem;
  const int track = m_bHorizontal ? rc.Width() : rc.Height();
  if (track <= 0) {
    m_rcThumb = rc;
    return;
  }
  const int view = track;
  int thumb = m_nRange > 0
                  ? static_cast<int>(static_cast<long long>(track) * view / (view + m_nRange))
                  : track;
  thumb = std::clamp(thumb, std::min(kMinThumb, track), track);
  const int travel = track - thumb;
  const int offset =
      m_nRange > 0 ? static_cast<int>(static_cast<long long>(travel) * m_nScrollPos / m_nRange) : 0;
  if (m_bHorizontal) {
    m_rcThumb = {rc.left + offset, rc.top, rc.left + offset + thumb, rc.bottom};
  } else {
    m_rcThumb = {rc.left, rc.top + offset, rc.right, rc.top + offset + thumb};
  }
  Invalidate();
}

void CScrollBarUI::ScrollOwnerTo(int nPos) {
  nPos = std::clamp(nPos, 0, m_nRange);
  if (m_pOwner) {
    SIZE sz = m_pOwner->GetScrollPos();
    if (m_bHorizontal) {
      sz.cx = nPos;
    } else {
      sz.cy = nPos;
    }
    m_pOwner->SetScrollPos(sz);
  } else {
    SetScrollPos(nPos);
  }
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, m_nScrollPos);
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
      if (!IsEnabled()) return;
      if (m_rcThumb.Contains(event.ptMouse)) {
        m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        m_ptLastMouse = event.ptMouse;
        m_nLastScrollPos = m_nScrollPos;
      } else {
        // A press on the track pages towards the press.
        const int view = m_bHorizontal ? m_rcItem.Width() : m_rcItem.Height();
        const bool before =
            m_bHorizontal ? event.ptMouse.x < m_rcThumb.left : event.ptMouse.y < m_rcThumb.top;
        ScrollOwnerTo(m_nScrollPos + (before ? -view : view));
      }
      return;
    }
    case UIEVENT_BUTTONUP:
      m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE: {
      if ((m_uThumbState & UISTATE_CAPTURED) == 0) return;
      const int track = m_bHorizontal ? m_rcItem.Width() : m_rcItem.Height();
      const int thumb = m_bHorizontal ? m_rcThumb.Width() : m_rcThumb.Height();
      const int travel = track - thumb;
      if (travel <= 0) return;
      const int moved =
          m_bHorizontal ? event.ptMouse.x - m_ptLastMouse.x : event.ptMouse.y - m_ptLastMouse.y;
      ScrollOwnerTo(m_nLastScrollPos +
                    static_cast<int>(static_cast<long long>(moved) * m_nRange / travel));
      return;
    }
    case UIEVENT_MOUSEENTER:
      m_uThumbState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uThumbState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_SCROLLWHEEL:
      if (m_pOwner) m_pOwner->DoEvent(event);
      return;
    default:
      CControlUI::DoEvent(event);
  }
}

void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"thumbcolor") {
    m_dwThumbColor = ParseColor(pstrValue);
  } else if (name == L"thumbhotcolor") {
    m_dwThumbHotColor = ParseColor(pstrValue);
  } else if (name == L"linesize") {
    SetLineSize(ParseInt(pstrValue));
  } else if (name == L"range") {
    SetScrollRange(ParseInt(pstrValue));
  } else if (name == L"value") {
    SetScrollPos(ParseInt(pstrValue));
  } else if (name == L"hor") {
    SetHorizontal(ParseBool(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CScrollBarUI::PaintBkColor(HDC hDC) { CControlUI::PaintBkColor(hDC); }

void CScrollBarUI::PaintStatusImage(HDC hDC) {
  const DWORD color =
      (m_uThumbState & (UISTATE_HOT | UISTATE_CAPTURED)) != 0 ? m_dwThumbHotColor : m_dwThumbColor;
  RECT thumb = m_rcThumb;
  // A little air on both sides keeps the thumb a pill inside its track.
  if (m_bHorizontal) {
    thumb.top += 1;
    thumb.bottom -= 1;
  } else {
    thumb.left += 1;
    thumb.right -= 1;
  }
  const int r = m_bHorizontal ? thumb.Height() : thumb.Width();
  CRenderEngine::FillRoundRect(hDC, thumb, r, r, color);
}

}  // namespace DuiLib
