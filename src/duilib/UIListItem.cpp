/*
 * Holds the behaviour that list rows share as free functions: reading item attributes, painting a
 * background, taking on an owner, selecting, and reacting to events. A press goes from
 * HandleListRowEvent to the row's Select, which in CListRowUI ends in SelectListRow; that sets the
 * row's flag and then tells the owner. The flag and the hot bit live in the row and come in by
 * reference, so the functions keep no state of their own.
 */
#include "duilib/UIListItem.h"

#include <cwchar>
#include <string>

#include "duilib/UIControl.h"
#include "duilib/UIListRow.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"itemfont") {
    info.nFont = ParseInt(pstrValue);
  } else if (name == L"itemalign") {
    // The alignment is replaced, not added to: a value with neither word leaves no centre or right
    // bit set.
    info.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (std::wcsstr(pstrValue, L"center")) info.uTextStyle |= DT_CENTER;
    if (std::wcsstr(pstrValue, L"right")) info.uTextStyle |= DT_RIGHT;
  } else if (name == L"itemendellipsis") {
    if (ParseBool(pstrValue)) {
      info.uTextStyle |= DT_END_ELLIPSIS;
    } else {
      info.uTextStyle &= ~DT_END_ELLIPSIS;
    }
  } else if (name == L"itemtextpadding") {
    info.rcTextPadding = ParseRect(pstrValue);
  } else if (name == L"itemtextcolor") {
    info.dwTextColor = ParseColor(pstrValue);
  } else if (name == L"itembkcolor") {
    info.dwBkColor = ParseColor(pstrValue);
  } else if (name == L"itemselectedtextcolor") {
    info.dwSelectedTextColor = ParseColor(pstrValue);
  } else if (name == L"itemselectedbkcolor") {
    info.dwSelectedBkColor = ParseColor(pstrValue);
  } else if (name == L"itemhottextcolor") {
    info.dwHotTextColor = ParseColor(pstrValue);
  } else if (name == L"itemhotbkcolor") {
    info.dwHotBkColor = ParseColor(pstrValue);
  } else if (name == L"itemlinecolor") {
    info.dwLineColor = ParseColor(pstrValue);
  } else {
    return false;
  }
  return true;
}

void PaintListRowBk(HDC hDC, const RECT& rcItem, const TListInfoUI& info, DWORD dwOwnBkColor,
                    bool bSelected, bool bHot) {
  // A colour of 0 counts as unset at each step, so the choice falls through: a row both selected
  // and hot shows the hot colour only when the list has no selected colour.
  DWORD color = dwOwnBkColor ? dwOwnBkColor : info.dwBkColor;
  if (bSelected && info.dwSelectedBkColor) {
    color = info.dwSelectedBkColor;
  } else if (bHot && info.dwHotBkColor) {
    color = info.dwHotBkColor;
  }
  if (color) CRenderEngine::DrawColor(hDC, rcItem, color);
  if (info.dwLineColor) {
    CRenderEngine::DrawColor(hDC, {rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom},
                             info.dwLineColor);
  }
}

IListOwnerUI* ListOwnerOf(CControlUI* pOwner) {
  // The void pointer is cast straight to IListOwnerUI, so a class answering this name must return
  // that exact base pointer, not just its own address.
  return pOwner ? static_cast<IListOwnerUI*>(pOwner->GetInterface(L"IListOwner")) : nullptr;
}

void AdoptListRow(CControlUI* pOwner, CControlUI* pRow, int index) {
  auto* item = static_cast<IListItemUI*>(pRow->GetInterface(L"ListItem"));
  if (!item) return;
  item->SetOwner(pOwner);
  IListOwnerUI* owner = ListOwnerOf(pOwner);
  if (owner && item->IsSelected() && owner->GetCurSel() != index) {
    // The row is cleared first because SelectListRow returns early when the flag already matches;
    // the owner can then select it by index in the ordinary way.
    item->Select(false, false);
    owner->SelectItem(index, false, false);
  }
}

bool SelectListRow(CControlUI& row, IListOwnerUI* owner, int index, bool& selected, bool bSelect,
                   bool bTriggerEvent) {
  if (!row.IsEnabled()) return false;
  if (bSelect == selected) return true;
  // Set before the owner is called, so a Select coming back from it for this row finds the state
  // already matching and stops there.
  selected = bSelect;
  if (bSelect && owner) owner->SelectItem(index, false, bTriggerEvent);
  row.Invalidate();
  return true;
}

bool HandleListRowEvent(CControlUI& row, IListOwnerUI* owner, UINT& buttonState, TEventUI& event,
                        bool bNotifyHover) {
  CPaintManagerUI* manager = row.GetManager();
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (row.IsEnabled()) {
        // The click is announced before the selection changes, so a handler that runs at once
        // still sees the old one.
        if (manager) manager->SendNotify(&row, DUI_MSGTYPE_ITEMCLICK);
        if (auto* item = static_cast<IListItemUI*>(row.GetInterface(L"ListItem"))) item->Select();
        row.Invalidate();
      }
      return true;
    case UIEVENT_DBLCLICK:
      if (row.IsEnabled() && manager) manager->SendNotify(&row, DUI_MSGTYPE_ITEMACTIVATE);
      return true;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE: {
      const bool enter = event.Type == UIEVENT_MOUSEENTER;
      buttonState = enter ? (buttonState | UISTATE_HOT) : (buttonState & ~UISTATE_HOT);
      row.Invalidate();
      if (bNotifyHover && manager) {
        manager->SendNotify(&row, enter ? DUI_MSGTYPE_MOUSEENTER : DUI_MSGTYPE_MOUSELEAVE);
      }
      return true;
    }
    case UIEVENT_KEYDOWN:
      // The list moves through its rows as a whole, so keys go to the owner; the event counts as
      // handled even without one.
      if (owner) owner->DoEvent(event);
      return true;
    default:
      return false;
  }
}

}  // namespace DuiLib
