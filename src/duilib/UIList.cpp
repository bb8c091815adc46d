/*
 * A list built from two children of a vertical layout: a header and a body that scrolls. The row
 * methods forward to the body, so an index counts rows and not the header. AddAt decides by
 * interface where a control belongs, and adding or removing rows keeps m_iCurSel and the rows' own
 * indices in step. SetPos works out the header's width, lets the body lay itself out over it and
 * then calls PlaceHeader, which also runs whenever the body scrolls sideways.
 */
#include "duilib/UIList.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIListHeader.h"
#include "duilib/UIListRow.h"
#include "duilib/UIManager.h"
#include "duilib/UIScrollBar.h"

namespace DuiLib {

namespace {

// The rows' layout; the header follows it sideways whoever scrolls it (bar, wheel, keys).
class CListBodyUI : public CVerticalLayoutUI {
 public:
  explicit CListBodyUI(CListUI* pOwner) : m_pOwner(pOwner) {}
  void SetScrollPos(SIZE szPos) override {
    const long before = GetScrollPos().cx;
    CVerticalLayoutUI::SetScrollPos(szPos);
    // Compares the position actually stored, so a purely vertical move, or a request that changes
    // nothing, does not lay the header out again.
    if (GetScrollPos().cx != before) m_pOwner->OnBodyScrolled();
  }

 private:
  CListUI* m_pOwner;
};

}  // namespace

CListUI::CListUI() : m_pList(new CListBodyUI(this)), m_pHeader(new CListHeaderUI) {
  // The qualified calls matter: CListUI::AddAt would take these two for a new header and a row,
  // and not make them the list's own children.
  CVerticalLayoutUI::AddAt(m_pHeader, 0);
  CVerticalLayoutUI::AddAt(m_pList, 1);
  m_pHeader->SetVisible(false);
  m_pList->EnableScrollBar(true);
  m_pList->GetVerticalScrollBar()->SetLineSize(32);
}

LPCTSTR CListUI::GetClass() const { return L"ListUI"; }

LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"List") == 0) return this;
  // The cast has to come before the conversion to LPVOID: IListOwnerUI is a second base with its
  // own address, which a plain `this` would not give.
  if (std::wcscmp(pstrName, L"IListOwner") == 0) return static_cast<IListOwnerUI*>(this);
  return CVerticalLayoutUI::GetInterface(pstrName);
}

CControlUI* CListUI::GetItemAt(int iIndex) const { return m_pList->GetItemAt(iIndex); }

int CListUI::GetItemIndex(CControlUI* pControl) const { return m_pList->GetItemIndex(pControl); }

int CListUI::GetCount() const { return m_pList->GetCount(); }

bool CListUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

// A control goes to one of three places: a header takes the place of the current one, a header
// item is appended to the header with iIndex unused, and anything else becomes a row.
bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl) return false;
  if (pControl->GetInterface(L"ListHeader")) {
    // A header from the skin replaces the built-in empty one.
    CVerticalLayoutUI::Remove(m_pHeader);
    m_pHeader = static_cast<CListHeaderUI*>(pControl);
    return CVerticalLayoutUI::AddAt(m_pHeader, 0);
  }
  if (pControl->GetInterface(L"ListHeaderItem")) {
    m_pHeader->SetVisible(true);
    return m_pHeader->Add(pControl);
  }
  if (!m_pList->AddAt(pControl, iIndex)) return false;
  // The selection stays on the same row: with row 2 selected, an insert at 1 makes it 3. No
  // selection (-1) is below every valid index and stays as it is.
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex(iIndex);
  AdoptListRow(this, pControl, iIndex);
  return true;
}

// Renumbers from the first row that moved; the ones before it keep their index. Rows that are no
// list items are passed over but still take up a number.
void CListUI::Reindex(int from) {
  for (int i = std::max(from, 0); i < GetCount(); ++i) {
    if (auto* item = static_cast<IListItemUI*>(GetItemAt(i)->GetInterface(L"ListItem"))) {
      item->SetIndex(i);
    }
  }
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  // Not a row, so it may be one of the list's own children, such as the header.
  if (index < 0) return CVerticalLayoutUI::Remove(pControl, bDoNotDestroy);
  return RemoveAt(index, bDoNotDestroy);
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!m_pList->RemoveAt(iIndex, bDoNotDestroy)) return false;
  // Removing the selected row leaves nothing selected and sends no "itemselect"; removing one
  // above it moves the index down by one.
  if (m_iCurSel == iIndex) {
    m_iCurSel = -1;
  } else if (m_iCurSel > iIndex) {
    --m_iCurSel;
  }
  Reindex(iIndex);
  return true;
}

void CListUI::RemoveAll() {
  m_iCurSel = -1;
  m_pList->RemoveAll();
}

// Choosing the current row again returns true at once, with no focus change or notification.
// Otherwise the old row is deselected before the new one is checked, so a refused or negative
// index returns false and leaves nothing selected. The move counter goes up in that case too.
bool CListUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  if (iIndex == m_iCurSel) return true;
  const int old = m_iCurSel;
  ++m_uSelectionMoves;
  if (old >= 0) {
    if (auto* item = static_cast<IListItemUI*>(
            GetItemAt(old) ? GetItemAt(old)->GetInterface(L"ListItem") : nullptr)) {
      item->Select(false, false);
    }
    m_iCurSel = -1;
  }
  if (iIndex < 0) return false;
  CControlUI* c = GetItemAt(iIndex);
  // An item hidden in the list is refused. While the list itself is hidden (its column folded
  // away) every item is, and the selection must still follow the caller: the list shows the
  // right item when it comes back.
  const bool hidden = IsVisible() ? !c || !c->IsVisible() : !c || !c->IsVisibleFlag();
  if (hidden || !c->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface(L"ListItem"));
  if (!item) return false;
  // Set before the notification goes out, so a handler that asks GetCurSel gets the new index.
  m_iCurSel = iIndex;
  item->Select(true, false);
  // A hidden list neither scrolls nor takes the focus, but the notification below is still sent.
  if (IsVisible()) {
    EnsureVisible(iIndex);
    if (bTakeFocus) c->SetFocus();
  }
  if (bTriggerEvent && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, m_iCurSel, old);
  }
  return true;
}

void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN) {
    switch (event.chKey) {
      case VK_UP:
        // With nothing selected, -1 - 1 is raised to 0, so the first key press picks the first
        // row. At either end the clamped index equals the current one and SelectItem does nothing.
        SelectItem(std::max(m_iCurSel - 1, 0), true);
        return;
      case VK_DOWN:
        SelectItem(std::min(m_iCurSel + 1, GetCount() - 1), true);
        return;
      case VK_PRIOR:
        // The page keys only scroll; the selection stays where it is.
        PageUp();
        return;
      case VK_NEXT:
        PageDown();
        return;
      case VK_HOME:
        SelectItem(0, true);
        return;
      case VK_END:
        SelectItem(GetCount() - 1, true);
        return;
      default:
        break;
    }
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CListUI::EnsureVisible(int iIndex) {
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return;
  const RECT body = m_pList->GetPos();
  const RECT& item = c->GetPos();
  // Scrolls by just the part that sticks out: with a body from 100 to 300, a row from 320 to 352
  // scrolls by 52. It relies on the rows' current positions, so they must have been laid out.
  if (item.top < body.top) {
    Scroll(0, item.top - body.top);
  } else if (item.bottom > body.bottom) {
    Scroll(0, item.bottom - body.bottom);
  }
}

void CListUI::Scroll(int dx, int dy) {
  SIZE sz = GetScrollPos();
  sz.cx += dx;
  sz.cy += dy;
  SetScrollPos(sz);
}

void CListUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
  m_pList->EnableScrollBar(bEnableVertical, bEnableHorizontal);
}

CScrollBarUI* CListUI::GetVerticalScrollBar() const { return m_pList->GetVerticalScrollBar(); }
CScrollBarUI* CListUI::GetHorizontalScrollBar() const { return m_pList->GetHorizontalScrollBar(); }
SIZE CListUI::GetScrollPos() const { return m_pList->GetScrollPos(); }
SIZE CListUI::GetScrollRange() const { return m_pList->GetScrollRange(); }
void CListUI::SetScrollPos(SIZE szPos) { m_pList->SetScrollPos(szPos); }

void CListUI::PlaceHeader() {
  const CScrollBarUI* hbar = m_pList->GetHorizontalScrollBar();
  if (m_pHeader->IsVisible() && hbar) {
    RECT header = m_pHeader->GetPos();
    const long width = header.Width();
    // Worked out from the content rectangle, not from the present left edge, so repeated calls do
    // not add up. With content starting at 10, no padding and a scroll of 30, the header starts at
    // -20.
    header.left = ContentRect().left + m_pHeader->GetPadding().left -
                  (hbar->IsVisible() ? hbar->GetScrollPos() : 0);
    header.right = header.left + (hbar->IsVisible() ? std::max(m_cxHeader, width) : width);
    m_pHeader->SetPos(header, false);
    Invalidate();
  }
  // Columns follow the header items so text rows draw their cells under the titles.
  m_ListInfo.nColumns = std::min(m_pHeader->GetCount(), 32);
  // Read after the header has been moved, so the column rectangles already include the sideways
  // scroll.
  for (int i = 0; i < m_ListInfo.nColumns; ++i) {
    m_ListInfo.rcColumn[i] = m_pHeader->GetItemAt(i)->GetPos();
  }
}
void CListUI::PageUp() { m_pList->PageUp(); }
void CListUI::PageDown() { m_pList->PageDown(); }
void CListUI::HomeUp() { m_pList->HomeUp(); }
void CListUI::EndDown() { m_pList->EndDown(); }

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // Rows scroll sideways over the header's whole width, and the header with them.
  long headerWidth = 0;
  if (m_pHeader->IsVisible()) {
    int columns = 0;
    for (int i = 0; i < m_pHeader->GetCount(); ++i) {
      CControlUI* item = m_pHeader->GetItemAt(i);
      if (!item->IsVisible() || item->IsFloat()) continue;
      const RECT pad = item->GetPadding();
      headerWidth += item->EstimateSize({rc.Width(), rc.Height()}).cx + pad.left + pad.right;
      ++columns;
    }
    // Gaps lie between columns only: three columns of 100 with a child padding of 5 need 310.
    if (columns > 1) headerWidth += (columns - 1) * m_pHeader->GetChildPadding();
  }
  m_cxHeader = headerWidth;
  // The body must know this width before the layout below, and PlaceHeader must follow it, since
  // it reads the scroll bar and header positions that the layout sets.
  m_pList->SetMinContentWidth(headerWidth);
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  PlaceHeader();
}

void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  // Names that belong to the row style end here and do not reach the list's own attributes.
  if (SetListInfoAttribute(m_ListInfo, pstrName, pstrValue)) return;
  if (name == L"header") {
    m_pHeader->SetVisible(std::wcscmp(pstrValue, L"hidden") != 0);
  } else if (name == L"inset" || name == L"childpadding" || name == L"vscrollbar" ||
             name == L"hscrollbar" || name == L"vscrollbarstyle" || name == L"hscrollbarstyle") {
    m_pList->SetAttribute(pstrName, pstrValue);
  } else {
    CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DuiLib
