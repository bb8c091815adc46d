#include "duilib/UIContainer.h"

#include <QPainter>

#include <algorithm>
#include <cwchar>

#include "duilib/UIManager.h"
#include "duilib/UIScrollBar.h"

namespace DuiLib {

namespace {

bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

CControlUI* FindByName(CControlUI* pThis, LPVOID pData) {
  return pThis->GetName() == static_cast<const wchar_t*>(pData) ? pThis : nullptr;
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  std::vector<CControlUI*> items;
  items.swap(m_items);
  if (m_bAutoDestroy) {
    for (CControlUI* c : items) delete c;
  }
  delete m_pVerticalScrollBar;
}

LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Container") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
  if (iIndex < 0 || iIndex >= GetCount()) return nullptr;
  return m_items[iIndex];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
  auto it = std::find(m_items.begin(), m_items.end(), pControl);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* pControl, int iNewIndex) {
  const int old = GetItemIndex(pControl);
  if (old < 0 || iNewIndex < 0 || iNewIndex >= GetCount()) return false;
  m_items.erase(m_items.begin() + old);
  m_items.insert(m_items.begin() + iNewIndex, pControl);
  NeedUpdate();
  return true;
}

bool CContainerUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl || iIndex < 0 || iIndex > GetCount()) return false;
  if (m_pManager) {
    m_pManager->InitControls(pControl, this);
  } else {
    pControl->SetManager(nullptr, this, false);
  }
  m_items.insert(m_items.begin() + iIndex, pControl);
  if (IsVisible()) NeedUpdate();
  return true;
}

bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  if (index < 0) return false;
  return RemoveAt(index, bDoNotDestroy);
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  CControlUI* pControl = GetItemAt(iIndex);
  if (!pControl) return false;
  m_items.erase(m_items.begin() + iIndex);
  NeedUpdate();
  if (!m_bAutoDestroy || bDoNotDestroy) return true;
  // A control may be removed from inside its own event or notification: delete it later.
  if (m_pManager) {
    m_pManager->AddDelayedCleanup(pControl);
  } else {
    delete pControl;
  }
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  items.swap(m_items);
  if (m_bAutoDestroy) {
    for (CControlUI* c : items) {
      if (m_pManager && !m_pManager->IsBeingDestroyed()) {
        m_pManager->AddDelayedCleanup(c);
      } else {
        delete c;
      }
    }
  }
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetScrollPos(0);
  NeedUpdate();
}

void CContainerUI::SetInset(RECT rcInset) {
  m_rcInset = rcInset;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int iPadding) {
  m_iChildPadding = iPadding;
  NeedUpdate();
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  for (CControlUI* c : m_items) c->SetEnabled(bEnable);
}

void CContainerUI::SetMouseEnabled(bool bEnable) {
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetMouseEnabled(bEnable);
  CControlUI::SetMouseEnabled(bEnable);
}

void CContainerUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) {
      m_pParent->DoEvent(event);
    }
    return;
  }
  if (event.Type == UIEVENT_SCROLLWHEEL && m_pVerticalScrollBar &&
      m_pVerticalScrollBar->IsVisible() && m_pVerticalScrollBar->IsEnabled()) {
    // SB_LINEUP is 0, SB_LINEDOWN 1 in the low word.
    if (LOWORD(event.wParam) == 0) {
      LineUp();
    } else {
      LineDown();
    }
    return;
  }
  CControlUI::DoEvent(event);
}

RECT CContainerUI::ContentRect() const {
  RECT rc = m_rcItem;
  rc.left += m_rcInset.left;
  rc.top += m_rcInset.top;
  rc.right -= m_rcInset.right;
  rc.bottom -= m_rcInset.bottom;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    rc.right -= m_pVerticalScrollBar->GetFixedWidth();
  }
  return rc;
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.empty()) return;
  const RECT content = ContentRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = c->GetPadding();
    c->SetPos({content.left + pad.left, content.top + pad.top, content.right - pad.right,
               content.bottom - pad.bottom},
              false);
  }
}

void CContainerUI::SetFloatPos(int iIndex) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c || !c->IsVisible() || !c->IsFloat()) return;
  const SIZE xy = c->GetFixedXY();
  RECT rc{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, 0, 0};
  rc.right = rc.left + c->GetFixedWidth();
  rc.bottom = rc.top + c->GetFixedHeight();
  c->SetPos(rc, false);
}

bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (!Intersects(rcPaint, m_rcItem)) return true;
  CControlUI::DoPaint(hDC, rcPaint, pStopControl);
  if (!m_items.empty()) {
    const RECT content = ContentRect();
    const RECT clip = Intersect(rcPaint, Intersect(m_rcItem, content));
    hDC->save();
    hDC->setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()), Qt::IntersectClip);
    for (CControlUI* c : m_items) {
      if (c == pStopControl) {
        hDC->restore();
        return false;
      }
      if (!c->IsVisible()) continue;
      const RECT& pos = c->GetPos();
      if (!Intersects(clip, pos) && !c->IsFloat()) continue;
      if (c->IsFloat() && !Intersects(Intersect(rcPaint, m_rcItem), pos)) continue;
      if (!c->Paint(hDC, c->IsFloat() ? Intersect(rcPaint, m_rcItem) : clip, pStopControl)) {
        hDC->restore();
        return false;
      }
    }
    hDC->restore();
  }
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    m_pVerticalScrollBar->Paint(hDC, rcPaint, pStopControl);
  }
  return true;
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"inset") {
    SetInset(ParseRect(pstrValue));
  } else if (name == L"mousechild") {
    SetMouseChildEnabled(ParseBool(pstrValue));
  } else if (name == L"vscrollbar") {
    EnableScrollBar(ParseBool(pstrValue), false);
  } else if (name == L"childpadding") {
    SetChildPadding(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (name == L"vscrollbarstyle") {
    EnableScrollBar(true, false);
    m_pVerticalScrollBar->ApplyAttributeList(pstrValue);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) != 0) {
    const POINT pt = *static_cast<POINT*>(pData);
    if (!m_rcItem.Contains(pt)) return nullptr;
    if (!m_bMouseChildEnabled) {
      return m_bMouseEnabled ? Proc(this, pData) : nullptr;
    }
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
      if (CControlUI* r = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags)) return r;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) != 0) {
    if (CControlUI* r = CControlUI::FindControl(Proc, pData, uFlags)) return r;
  }
  if ((uFlags & UIFIND_HITTEST) != 0) {
    const POINT pt = *static_cast<POINT*>(pData);
    const RECT content = ContentRect();
    const bool inContent = content.Contains(pt);
    for (int i = GetCount() - 1; i >= 0; --i) {
      CControlUI* c = m_items[i];
      if (!c->IsFloat() && !inContent) continue;
      if (CControlUI* r = c->FindControl(Proc, pData, uFlags)) return r;
    }
  } else if ((uFlags & UIFIND_TOP_FIRST) != 0) {
    for (int i = GetCount() - 1; i >= 0; --i) {
      if (CControlUI* r = m_items[i]->FindControl(Proc, pData, uFlags)) return r;
    }
  } else {
    for (CControlUI* c : m_items) {
      if (CControlUI* r = c->FindControl(Proc, pData, uFlags)) return r;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) == 0) return CControlUI::FindControl(Proc, pData, uFlags);
  return nullptr;
}

CControlUI* CContainerUI::FindSubControl(LPCTSTR pstrSubControlName) {
  if (!pstrSubControlName) return nullptr;
  for (CControlUI* c : m_items) {
    if (CControlUI* r =
            c->FindControl(FindByName, const_cast<wchar_t*>(pstrSubControlName), UIFIND_ALL)) {
      return r;
    }
  }
  return nullptr;
}

SIZE CContainerUI::GetScrollPos() const {
  SIZE sz;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    sz.cy = m_pVerticalScrollBar->GetScrollPos();
  }
  return sz;
}

SIZE CContainerUI::GetScrollRange() const {
  SIZE sz;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    sz.cy = m_pVerticalScrollBar->GetScrollRange();
  }
  return sz;
}

void CContainerUI::SetScrollPos(SIZE szPos) {
  if (!m_pVerticalScrollBar || !m_pVerticalScrollBar->IsVisible()) return;
  const int old = m_pVerticalScrollBar->GetScrollPos();
  m_pVerticalScrollBar->SetScrollPos(szPos.cy);
  const int dy = m_pVerticalScrollBar->GetScrollPos() - old;
  if (dy == 0) return;
  // Moving every child by the difference keeps scrolling cheap for long lists.
  for (CControlUI* c : m_items) {
    if (!c->IsVisible() || c->IsFloat()) continue;
    RECT rc = c->GetPos();
    rc.top -= dy;
    rc.bottom -= dy;
    c->SetPos(rc, false);
  }
  Invalidate();
}

void CContainerUI::LineUp() {
  SIZE sz = GetScrollPos();
  sz.cy -= m_pVerticalScrollBar ? m_pVerticalScrollBar->GetLineSize() : 8;
  SetScrollPos(sz);
}

void CContainerUI::LineDown() {
  SIZE sz = GetScrollPos();
  sz.cy += m_pVerticalScrollBar ? m_pVerticalScrollBar->GetLineSize() : 8;
  SetScrollPos(sz);
}

void CContainerUI::PageUp() {
  SIZE sz = GetScrollPos();
  sz.cy -= std::max<long>(ContentRect().Height(), 1);
  SetScrollPos(sz);
}

void CContainerUI::PageDown() {
  SIZE sz = GetScrollPos();
  sz.cy += std::max<long>(ContentRect().Height(), 1);
  SetScrollPos(sz);
}

void CContainerUI::HomeUp() { SetScrollPos({0, 0}); }

void CContainerUI::EndDown() { SetScrollPos({0, GetScrollRange().cy}); }

void CContainerUI::EnableScrollBar(bool bEnableVertical, bool) {
  if (bEnableVertical && !m_pVerticalScrollBar) {
    m_pVerticalScrollBar = new CScrollBarUI;
    m_pVerticalScrollBar->SetOwner(this);
    m_pVerticalScrollBar->SetManager(m_pManager, nullptr, false);
    m_pVerticalScrollBar->SetVisible(false);
  } else if (!bEnableVertical && m_pVerticalScrollBar) {
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
  }
  NeedUpdate();
}

void CContainerUI::ProcessScrollBar(RECT rc, int, int cyRequired) {
  if (!m_pVerticalScrollBar) return;
  const int view = rc.Height();
  if (cyRequired > view) {
    const int range = cyRequired - view;
    const bool wasVisible = m_pVerticalScrollBar->IsVisible();
    m_pVerticalScrollBar->SetVisible(true);
    m_pVerticalScrollBar->SetScrollRange(range);
    const int width = m_pVerticalScrollBar->GetFixedWidth();
    m_pVerticalScrollBar->SetPos({rc.right, rc.top, rc.right + width, rc.bottom}, false);
    if (!wasVisible) {
      // The bar took width from the content: lay the children out again.
      SetPos(m_rcItem, false);
    }
  } else if (m_pVerticalScrollBar->IsVisible()) {
    m_pVerticalScrollBar->SetScrollPos(0);
    m_pVerticalScrollBar->SetVisible(false);
    SetPos(m_rcItem, false);
  }
}

}  // namespace DuiLib
