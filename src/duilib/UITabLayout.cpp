/*
 * Shows one child of a container at a time and hides the rest. m_iCurSel holds the index of the
 * selected child, or -1 for none, and adding, removing and selecting keep it in step with the
 * positions in the item list. SelectItem switches visibility and asks for a parent update; SetPos
 * places the selected child alone.
 */
#include "duilib/UITabLayout.h"

#include <cwchar>

#include "duilib/UIManager.h"

namespace DuiLib {

LPCTSTR CTabLayoutUI::GetClass() const { return L"TabLayoutUI"; }

LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TabLayout") == 0) return this;
  return CContainerUI::GetInterface(pstrName);
}

bool CTabLayoutUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  // With nothing selected, a visible child becomes the selection; otherwise the new one is hidden.
  // One inserted at or before the selection moves it up: with 1 selected, an insert at 0 makes it
  // 2.
  if (m_iCurSel == -1 && pControl->IsVisible()) {
    m_iCurSel = GetItemIndex(pControl);
  } else {
    if (iIndex <= m_iCurSel) ++m_iCurSel;
    pControl->SetVisible(false);
  }
  return true;
}

bool CTabLayoutUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  // Looked up first, since the control has no index here once it is removed.
  const int index = GetItemIndex(pControl);
  if (!CContainerUI::Remove(pControl, bDoNotDestroy)) return false;
  if (m_iCurSel == index) {
    // Cleared first, or SelectItem(0) would return early when item 0 was the one removed.
    m_iCurSel = -1;
    if (GetCount() > 0) SelectItem(0, false);
  } else if (m_iCurSel > index) {
    --m_iCurSel;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}

bool CTabLayoutUI::ReplaceAt(int iIndex, CControlUI* pControl) {
  if (!pControl || !GetItemAt(iIndex)) return false;
  // Hidden before it is initialised, as an item the skin adds behind the selected one is.
  pControl->SetVisible(iIndex == m_iCurSel);
  if (!CContainerUI::RemoveAt(iIndex)) return false;
  // The base version, since AddAt here would hide the control and shift a selection at or after
  // iIndex.
  return CContainerUI::AddAt(pControl, iIndex);
}

bool CTabLayoutUI::SelectItem(int iIndex, bool bTriggerEvent) {
  if (iIndex < 0 || iIndex >= GetCount()) return false;
  if (iIndex == m_iCurSel) return true;
  const int old = m_iCurSel;
  m_iCurSel = iIndex;
  for (int i = 0; i < GetCount(); ++i) m_items[i]->SetVisible(i == iIndex);
  NeedParentUpdate();
  if (m_pManager) {
    // The item gone may have held the keys (the button that filled a list and showed it): they
    // go to what is shown in its place now, before the note lets a handler look for them.
    m_pManager->Navigator().HandOver();
    if (bTriggerEvent) m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, iIndex, old);
  }
  return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl, bool bTriggerEvent) {
  const int index = GetItemIndex(pControl);
  return index >= 0 && SelectItem(index, bTriggerEvent);
}

void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  const RECT content = ContentRect();
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* c = m_items[i];
    if (i != m_iCurSel || !c->IsVisible()) continue;
    if (c->IsFloat()) {
      SetFloatPos(i);
      continue;
    }
    const RECT pad = c->GetPadding();
    RECT pos{content.left + pad.left, content.top + pad.top, content.right - pad.right,
             content.bottom - pad.bottom};
    const SIZE sz = c->EstimateSize({content.Width(), content.Height()});
    // An estimate of 0 fills the space and a larger one is cut to it: in 280 of width, 200 stays
    // 200 and 400 becomes 280.
    if (sz.cx > 0 && sz.cx < pos.Width()) pos.right = pos.left + sz.cx;
    if (sz.cy > 0 && sz.cy < pos.Height()) pos.bottom = pos.top + sz.cy;
    c->SetPos(pos, false);
  }
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"selectedid") == 0) {
    // An index out of range is ignored, so the pages must exist before this is set.
    SelectItem(ParseInt(pstrValue), false);
    return;
  }
  CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
