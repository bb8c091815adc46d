/*
 * Keeps child controls in an ordered list and handles ownership, visibility, events, painting, hit
 * testing and scrolling for them. Position flows down from SetPos, which stores the container's
 * rectangle and places children inside ContentRect, the area left by the inset and the visible
 * scroll bars. Because that area depends on the bars, ProcessScrollBar runs SetPos again when a
 * bar appears or disappears. List order is also paint order, so hit tests walk the list backwards
 * to meet the topmost child first. Scrolling does not lay out again: it shifts the children by the
 * change in the bars' positions.
 */
#include "duilib/UIContainer.h"

#include <QPainter>
#include <string_view>

#include <algorithm>
#include <cwchar>

#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UIScrollBar.h"

namespace DuiLib {

namespace {

bool Intersects(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Rectangles that do not meet give an empty result rather than an inverted one: with a ending at x
// 10 and b starting at x 20, left and right both become 20.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

long LineSizeOf(const CScrollBarUI* bar) { return bar ? bar->GetLineSize() : 8; }

CControlUI* FindByName(CControlUI* pThis, LPVOID pData) {
  return pThis->GetName() == static_cast<const wchar_t*>(pData) ? pThis : nullptr;
}

}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  std::vector<CControlUI*> items;
  // The list is emptied before any child is deleted, so code run by a child's destructor that
  // looks back at this container finds no already deleted siblings.
  items.swap(m_items);
  if (m_bAutoDestroy) {
    for (CControlUI* c : items) delete c;
  }
  delete m_pVerticalScrollBar;
  delete m_pHorizontalScrollBar;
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

// The new index counts in the list after the child has been taken out: moving A to 2 in A, B, C
// gives B, C, A. The upper bound is therefore the last position, not one past it as in AddAt.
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
  // An index equal to the count is allowed and appends, which is how Add works.
  if (!pControl || iIndex < 0 || iIndex > GetCount()) return false;
  if (m_pManager) {
    m_pManager->InitControls(pControl, this);
  } else {
    // Without a manager the child only learns its parent; SetManager hands the manager on to the
    // children once the container gets one.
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
  // GetItemAt does the range check, so a bad index returns false before the list is touched.
  CControlUI* pControl = GetItemAt(iIndex);
  if (!pControl) return false;
  m_items.erase(m_items.begin() + iIndex);
  NeedUpdate();
  // Only once the box no longer lists it: the focus note this sends may remove it again.
  if (m_pManager && m_bAutoDestroy && !bDoNotDestroy)
    m_pManager->Navigator().Leaving(pControl, iIndex);
  // The child is out of the list but still alive here, and whoever asked for bDoNotDestroy, or
  // turned automatic destruction off, must now delete it.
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
  // Working on a swapped-out copy means that code triggered by Leaving sees an empty container and
  // cannot upset the loops below. The index passed to Leaving is the child's position in the old
  // list.
  items.swap(m_items);
  if (m_pManager && m_bAutoDestroy) {
    for (size_t i = 0; i < items.size(); ++i) {
      m_pManager->Navigator().Leaving(items[i], static_cast<int>(i));
    }
  }
  if (m_bAutoDestroy) {
    for (CControlUI* c : items) {
      // While the manager itself is being torn down the children are deleted at once instead of
      // being queued with it.
      if (m_pManager && !m_pManager->IsBeingDestroyed()) {
        m_pManager->AddDelayedCleanup(c);
      } else {
        delete c;
      }
    }
  }
  // Content added later should start at its beginning, not at the offset the old content was
  // scrolled to.
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetScrollPos(0);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetScrollPos(0);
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

void CContainerUI::SetChildAlign(UINT uAlign) {
  m_uChildAlign = uAlign;
  NeedUpdate();
}

void CContainerUI::SetChildVAlign(UINT uAlign) {
  m_uChildVAlign = uAlign;
  NeedUpdate();
}

void CContainerUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  CControlUI::SetVisible(bVisible);
  // The children get the container's resulting visibility, not bVisible: a container that is shown
  // but still hidden for another reason must keep its children hidden too.
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

// The children follow as they do a hidden container: a container shown again while kept out
// by this hid its children, and they would stay hidden inside it once it is let back in.
void CContainerUI::SetSearcherVisible(bool bVisible) {
  if (m_bSearcherVisible == bVisible) return;
  CControlUI::SetSearcherVisible(bVisible);
  for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // The new state is handed to each child regardless of the state that child had before.
  for (CControlUI* c : m_items) c->SetEnabled(bEnable);
}

void CContainerUI::SetMouseEnabled(bool bEnable) {
  if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetMouseEnabled(bEnable);
  if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetMouseEnabled(bEnable);
  CControlUI::SetMouseEnabled(bEnable);
}

void CContainerUI::DoEvent(TEventUI& event) {
  // With the mouse turned off, mouse events go to the parent as if this container were not there,
  // and are dropped if it has none. Both comparisons are strict, so the two marker values
  // themselves do not count as mouse events.
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    if (m_pParent) {
      m_pParent->DoEvent(event);
    }
    return;
  }
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    // SB_LINEUP is 0, SB_LINEDOWN 1 in the low word; with no vertical bar the wheel scrolls a
    // horizontal one.
    const bool back = LOWORD(event.wParam) == 0;
    // The vertical bar wins when both could scroll. If neither bar is visible and enabled, the
    // wheel event falls through to CControlUI::DoEvent.
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible() &&
        m_pVerticalScrollBar->IsEnabled()) {
      back ? LineUp() : LineDown();
      return;
    }
    if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible() &&
        m_pHorizontalScrollBar->IsEnabled()) {
      back ? LineLeft() : LineRight();
      return;
    }
  }
  CControlUI::DoEvent(event);
}

// A bar takes space only while it is visible, so the result changes whenever one is shown or
// hidden. For a control from x 0 to 200 with an inset of 10 on both sides and a visible vertical
// bar 12 wide, the content runs from 10 to 178.
RECT CContainerUI::ContentRect() const {
  RECT rc = m_rcItem;
  rc.left += m_rcInset.left;
  rc.top += m_rcInset.top;
  rc.right -= m_rcInset.right;
  rc.bottom -= m_rcInset.bottom;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    rc.right -= m_pVerticalScrollBar->GetFixedWidth();
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    rc.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
  }
  return rc;
}

// A hidden bar contributes no offset, whatever position it holds, so layouts may subtract this
// without checking the bars themselves.
SIZE CContainerUI::ScrollOffset() const {
  SIZE sz;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    sz.cy = m_pVerticalScrollBar->GetScrollPos();
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    sz.cx = m_pHorizontalScrollBar->GetScrollPos();
  }
  return sz;
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // This must come first: ContentRect and SetFloatPos both work from m_rcItem.
  CControlUI::SetPos(rc, bNeedInvalidate);
  if (m_items.empty()) return;
  // A plain container stacks its children at the content corner, each as large as the content
  // within its own bounds; padding is a layout's business.
  const RECT content = ContentRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    // std::clamp needs an upper bound no lower than the lower one, so the maximum is raised to the
    // minimum if needed and the minimum wins. Content 300 wide with bounds 50 and 200 gives 200;
    // with a minimum of 100 and a maximum of 80 it gives 100.
    const long cx = std::clamp<long>(content.Width(), c->GetMinWidth(),
                                     std::max(c->GetMaxWidth(), c->GetMinWidth()));
    const long cy = std::clamp<long>(content.Height(), c->GetMinHeight(),
                                     std::max(c->GetMaxHeight(), c->GetMinHeight()));
    c->SetPos({content.left, content.top, content.left + cx, content.top + cy}, false);
  }
}

void CContainerUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  // The base class is named explicitly so that only this rectangle changes; the virtual SetPos
  // would lay out all the children again, and the loop below would then shift them a second time.
  CControlUI::SetPos(m_rcItem.Offset(szOffset.cx, szOffset.cy), bNeedInvalidate);
  for (CControlUI* c : m_items) c->Move(szOffset, false);
  for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
    // A hidden bar can be left behind because ProcessScrollBar places it when it is shown.
    if (bar && bar->IsVisible()) bar->SetPos(bar->GetPos().Offset(szOffset.cx, szOffset.cy), false);
  }
}

// Each edge is a fraction of the container plus the fixed offset, and the fixed size is added to
// the right and bottom edges. In a container at x 100, 400 wide, left and right fractions of 0.5,
// an offset of -20 and a width of 40 give 280 to 320, centred on 300. Fractions 0 and 1 with no
// offset or width stretch the child from 100 to 500.
void CContainerUI::SetFloatPos(int iIndex) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c || !c->IsVisible() || !c->IsFloat()) return;
  const SIZE xy = c->GetFixedXY();
  const TPercentInfo pct = c->GetFloatPercent();
  const double width = static_cast<double>(m_rcItem.Width());
  const double height = static_cast<double>(m_rcItem.Height());
  RECT rc;
  rc.left = m_rcItem.left + static_cast<long>(width * pct.left) + xy.cx;
  rc.top = m_rcItem.top + static_cast<long>(height * pct.top) + xy.cy;
  rc.right = m_rcItem.left + static_cast<long>(width * pct.right) + xy.cx + c->GetFixedWidth();
  rc.bottom = m_rcItem.top + static_cast<long>(height * pct.bottom) + xy.cy + c->GetFixedHeight();
  c->SetPos(rc, false);
}

// The result tells the caller whether to go on: false means pStopControl was reached and painting
// must end at every level above as well. A container outside the paint area returns true, since
// nothing was stopped.
bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (!Intersects(rcPaint, m_rcItem)) return true;
  CControlUI::DoPaint(hDC, rcPaint, pStopControl);
  if (!m_items.empty()) {
    // Children in the flow clip to the content; floats only to the container's whole
    // rectangle, so a badge may sit on the inset.
    const RECT content = Intersect(rcPaint, Intersect(m_rcItem, ContentRect()));
    const RECT whole = Intersect(rcPaint, m_rcItem);
    for (CControlUI* c : m_items) {
      // Tested before visibility, so a hidden stop control still ends the painting at its place in
      // the order.
      if (c == pStopControl) return false;
      if (!c->IsVisible()) continue;
      const RECT& clip = c->IsFloat() ? whole : content;
      // Skipping children outside the clip keeps a long scrolled list cheap to paint.
      if (!Intersects(clip, c->GetPos())) continue;
      hDC->save();
      // Intersecting keeps the clip set by the containers above, so a child cannot paint beyond
      // any of them.
      hDC->setClipRect(render::ToQRect(clip), Qt::IntersectClip);
      const bool go_on = c->Paint(hDC, clip, pStopControl);
      // The painter is restored before the early return, so that save and restore stay paired when
      // painting stops.
      hDC->restore();
      if (!go_on) return false;
    }
  }
  // The bars come last, on top of the children, and use rcPaint because they lie outside the
  // content clip.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    m_pVerticalScrollBar->Paint(hDC, rcPaint, pStopControl);
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    m_pHorizontalScrollBar->Paint(hDC, rcPaint, pStopControl);
  }
  return true;
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring_view name = pstrName;
  if (name == L"inset") {
    SetInset(ParseRect(pstrValue));
  } else if (name == L"mousechild") {
    SetMouseChildEnabled(ParseBool(pstrValue));
  } else if (name == L"vscrollbar") {
    // EnableScrollBar sets both bars at once, so the present state of the other one is passed
    // along; passing false would delete it.
    EnableScrollBar(ParseBool(pstrValue), GetHorizontalScrollBar() != nullptr);
  } else if (name == L"hscrollbar") {
    EnableScrollBar(GetVerticalScrollBar() != nullptr, ParseBool(pstrValue));
  } else if (name == L"childpadding") {
    SetChildPadding(ParseInt(pstrValue));
  } else if (name == L"childalign") {
    const std::wstring value = pstrValue;
    // An unknown value falls back to the left, as it falls back to the top for "childvalign".
    SetChildAlign(value == L"center" ? DT_CENTER : value == L"right" ? DT_RIGHT : DT_LEFT);
  } else if (name == L"childvalign") {
    const std::wstring value = pstrValue;
    SetChildVAlign(value == L"vcenter" || value == L"center" ? DT_VCENTER
                   : value == L"bottom"                      ? DT_BOTTOM
                                                             : DT_TOP);
  } else if (name == L"vscrollbarstyle") {
    SetScrollBarStyle(true, pstrValue);
  } else if (name == L"hscrollbarstyle") {
    SetScrollBarStyle(false, pstrValue);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  // Compared before the base call below replaces m_pManager; afterwards the two would be equal.
  const bool newManager = pManager != m_pManager;
  for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
  CControlUI::SetManager(pManager, pParent, bInit);
  // The skin's default bar styles become known with the window's manager.
  for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
    if (!bar) continue;
    // The bar gets no parent; its link to the container is the owner set in EnableScrollBar.
    bar->SetManager(pManager, nullptr, false);
    // Styles are applied again only for a different manager, so a mere change of parent does not
    // overwrite attributes set on the bar since.
    if (newManager) ApplyScrollBarStyle(bar);
  }
}

void CContainerUI::ApplyScrollBarStyle(CScrollBarUI* pBar) {
  // The direction is found by comparing with the member, so the bar must already be stored there
  // when this is called.
  const bool vertical = pBar == m_pVerticalScrollBar;
  if (m_pManager) {
    const CDuiString defaults =
        m_pManager->GetDefaultAttributeList(vertical ? L"VScrollBar" : L"HScrollBar");
    if (!defaults.IsEmpty()) pBar->ApplyAttributeList(defaults);
  }
  // Applied second so that the container's own settings override the same attributes from the
  // skin.
  pBar->ApplyAttributeList(vertical ? m_sVScrollBarStyle : m_sHScrollBarStyle);
}

void CContainerUI::SetScrollBarStyle(bool bVertical, LPCTSTR pstrValue) {
  (bVertical ? m_sVScrollBarStyle : m_sHScrollBarStyle) = pstrValue;
  // A list keeps its bars on its body: ask through the virtual getters, never the members.
  if (bVertical) {
    // The style is stored first because a bar created here reads it in ApplyScrollBarStyle. The
    // call after this one covers a bar that existed already or that a subclass keeps elsewhere.
    EnableScrollBar(true, GetHorizontalScrollBar() != nullptr);
    if (GetVerticalScrollBar()) GetVerticalScrollBar()->ApplyAttributeList(pstrValue);
  } else {
    EnableScrollBar(GetVerticalScrollBar() != nullptr, true);
    if (GetHorizontalScrollBar()) GetHorizontalScrollBar()->ApplyAttributeList(pstrValue);
  }
}

// Finds the first control that Proc accepts, looking at the container itself before or after its
// children depending on UIFIND_ME_FIRST. With UIFIND_HITTEST pData must point to a POINT, and a
// point outside the container rules out its whole subtree. Without that flag pData is passed
// through to Proc untouched.
CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  if ((uFlags & UIFIND_HITTEST) != 0) {
    const POINT pt = *static_cast<POINT*>(pData);
    if (!m_rcItem.Contains(pt)) return nullptr;
    // The container then answers for its whole area, bars included, or lets the point through if
    // its own mouse handling is off.
    if (!m_bMouseChildEnabled) {
      return m_bMouseEnabled ? Proc(this, pData) : nullptr;
    }
    // The bars are asked ahead of the children because they are painted over them, for instance
    // over a float that reaches under a bar.
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
      if (!bar || !bar->IsVisible()) continue;
      if (CControlUI* r = bar->FindControl(Proc, pData, uFlags)) return r;
    }
  }
  if ((uFlags & UIFIND_ME_FIRST) != 0) {
    if (CControlUI* r = CControlUI::FindControl(Proc, pData, uFlags)) return r;
  }
  if ((uFlags & UIFIND_HITTEST) != 0) {
    const POINT pt = *static_cast<POINT*>(pData);
    const RECT content = ContentRect();
    const bool inContent = content.Contains(pt);
    // Later children are painted over earlier ones, so the last match in the list is the one the
    // user sees.
    for (int i = GetCount() - 1; i >= 0; --i) {
      CControlUI* c = m_items[i];
      // This mirrors the clipping in DoPaint: a child in the flow cannot be hit where the inset or
      // a bar hides it, while a float can be hit anywhere in the container.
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

// The search starts at the children, so the container's own name is not compared. If several
// descendants share the name, the first one found is returned.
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

SIZE CContainerUI::GetScrollPos() const { return ScrollOffset(); }

SIZE CContainerUI::GetScrollRange() const {
  SIZE sz;
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    sz.cy = m_pVerticalScrollBar->GetScrollRange();
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    sz.cx = m_pHorizontalScrollBar->GetScrollRange();
  }
  return sz;
}

void CContainerUI::SetScrollPos(SIZE szPos) {
  // The offset is read before and after setting the bars, and the children move by the real
  // difference rather than by what was asked. If a bar at 90 is asked for 130 but stops at 100,
  // the children move by 10, not 40.
  const SIZE old = ScrollOffset();
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    m_pVerticalScrollBar->SetScrollPos(szPos.cy);
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
  }
  const SIZE now = ScrollOffset();
  const long dx = now.cx - old.cx;
  const long dy = now.cy - old.cy;
  if (dx == 0 && dy == 0) return;
  // Moving every child by the difference keeps scrolling cheap for long lists.
  for (CControlUI* c : m_items) {
    // Floats stay in place while the content scrolls. Hidden children are skipped, as the layout
    // skips them too.
    if (!c->IsVisible() || c->IsFloat()) continue;
    RECT rc = c->GetPos();
    rc.left -= dx;
    rc.right -= dx;
    rc.top -= dy;
    rc.bottom -= dy;
    // Goes through a virtual method so that a subclass can decide how a scrolled child is placed.
    PlaceScrolledChild(c, rc);
  }
  Invalidate();
}

void CContainerUI::PlaceScrolledChild(CControlUI* child, const RECT& rc) {
  child->SetPos(rc, false);
}

void CContainerUI::ScrollBy(long dx, long dy) {
  SIZE sz = GetScrollPos();
  sz.cx += dx;
  sz.cy += dy;
  SetScrollPos(sz);
}

void CContainerUI::LineUp() { ScrollBy(0, -LineSizeOf(m_pVerticalScrollBar)); }

void CContainerUI::LineDown() { ScrollBy(0, LineSizeOf(m_pVerticalScrollBar)); }

void CContainerUI::PageUp() {
  SIZE sz = GetScrollPos();
  // A page is the visible content height, and at least 1 so that a view without height still
  // moves.
  sz.cy -= std::max<long>(ContentRect().Height(), 1);
  SetScrollPos(sz);
}

void CContainerUI::PageDown() {
  SIZE sz = GetScrollPos();
  sz.cy += std::max<long>(ContentRect().Height(), 1);
  SetScrollPos(sz);
}

void CContainerUI::HomeUp() { SetScrollPos({0, 0}); }

// Keeps the horizontal position, unlike HomeUp, which returns both axes to 0.
void CContainerUI::EndDown() { SetScrollPos({GetScrollPos().cx, GetScrollRange().cy}); }

void CContainerUI::LineLeft() { ScrollBy(-LineSizeOf(m_pHorizontalScrollBar), 0); }

void CContainerUI::LineRight() { ScrollBy(LineSizeOf(m_pHorizontalScrollBar), 0); }

void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  // Takes the member by reference so it can store a new bar in it or clear it after deletion. A
  // bar that already matches the request is left alone, with its position and style.
  auto update = [this](CScrollBarUI*& bar, bool enable, bool horizontal) {
    if (enable && !bar) {
      bar = new CScrollBarUI;
      bar->SetHorizontal(horizontal);
      bar->SetOwner(this);
      bar->SetManager(m_pManager, nullptr, false);
      // An enabled bar starts hidden; ProcessScrollBar shows it once the content is larger than
      // the view.
      bar->SetVisible(false);
      // Must follow the assignment to bar, since ApplyScrollBarStyle recognises the vertical bar
      // by its member.
      ApplyScrollBarStyle(bar);
    } else if (!enable && bar) {
      delete bar;
      bar = nullptr;
    }
  };
  update(m_pVerticalScrollBar, bEnableVertical, false);
  update(m_pHorizontalScrollBar, bEnableHorizontal, true);
  NeedUpdate();
}

// A layout calls this after placing its children, with the content area it used and the size they
// needed. A height of 250 in a view of 100 shows the vertical bar with a range of 150; a height of
// exactly 100 needs no bar.
void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
  bool relayout = false;
  // Shows or hides one bar; a change of visibility changes the content area.
  auto show = [&relayout](CScrollBarUI* bar, bool needed, int range) {
    if (needed) {
      relayout |= !bar->IsVisible();
      bar->SetVisible(true);
      bar->SetScrollRange(range);
    } else if (bar->IsVisible()) {
      // Resetting the position means the bar starts from the beginning if it is needed again.
      bar->SetScrollPos(0);
      bar->SetVisible(false);
      relayout = true;
    }
  };
  if (m_pVerticalScrollBar) {
    show(m_pVerticalScrollBar, cyRequired > rc.Height(), cyRequired - rc.Height());
  }
  if (m_pHorizontalScrollBar) {
    show(m_pHorizontalScrollBar, cxRequired > rc.Width(), cxRequired - rc.Width());
  }
  // Showing one bar can call for the other; two rounds settle every case, and the bound
  // keeps content that fits only without a bar from toggling it for ever.
  if (relayout && m_nScrollRelayouts < 2) {
    ++m_nScrollRelayouts;
    // Runs the whole virtual layout again with the new content area, which leads back here. In a
    // 200 by 100 view with a bar 12 wide, the first round has rc 200 wide and shows the vertical
    // bar; the nested round has 188 and places the bar from 188 to 200.
    SetPos(m_rcItem, false);
    // The counter measures nesting depth, so it is back at 0 for the next independent layout.
    --m_nScrollRelayouts;
    // The nested round has already placed the bars, and rc here still describes the old content
    // area.
    return;
  }
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
    const long width = m_pVerticalScrollBar->GetFixedWidth();
    // ContentRect has already taken the visible bar's width off rc, so the bar goes just outside
    // the right edge. The horizontal bar sits below the bottom edge in the same way, which leaves
    // the corner between them free.
    m_pVerticalScrollBar->SetPos({rc.right, rc.top, rc.right + width, rc.bottom}, false);
  }
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible()) {
    const long height = m_pHorizontalScrollBar->GetFixedHeight();
    m_pHorizontalScrollBar->SetPos({rc.left, rc.bottom, rc.right, rc.bottom + height}, false);
  }
}

}  // namespace DuiLib
