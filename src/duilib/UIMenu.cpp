#include "duilib/UIMenu.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIContainer.h"
#include "duilib/UIList.h"
#include "duilib/UIListItem.h"
#include "duilib/UIRender.h"
#include "duilib/UITypeAhead.h"

namespace DuiLib {

CMenuElementUI::CMenuElementUI() { m_cxyFixed.cy = 32; }

LPCTSTR CMenuElementUI::GetClass() const { return L"MenuElementUI"; }

LPVOID CMenuElementUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"MenuElement") == 0) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}

void CMenuElementUI::PaintText(HDC hDC) {
  if (GetCount() > 0 || m_sText.IsEmpty()) return;
  const TListInfoUI fallback;
  const TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : &fallback;
  DWORD color = info->dwTextColor;
  if (m_bSelected && info->dwSelectedTextColor) {
    color = info->dwSelectedTextColor;
  } else if ((m_uButtonState & UISTATE_HOT) && info->dwHotTextColor) {
    color = info->dwHotTextColor;
  }
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  RECT rc = m_rcItem;
  rc.left += info->rcTextPadding.left;
  rc.right -= info->rcTextPadding.right;
  CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, info->nFont,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

namespace {

// What takes the keys in a menu row: its button when it has one (a row built around a
// button), else the row itself.
CControlUI* MenuRowTarget(CControlUI* row) {
  if (auto* box = static_cast<CContainerUI*>(row->GetInterface(L"Container"))) {
    for (int i = 0; i < box->GetCount(); ++i) {
      CControlUI* c = box->GetItemAt(i);
      if (c->GetInterface(L"Button") && c->IsVisible()) return c;
    }
  }
  return row;
}

// A row the pointer could choose: a divider (a row the mouse passes through) is stepped over.
bool MenuRowUsable(CControlUI* row) {
  CControlUI* target = MenuRowTarget(row);
  return row->IsVisible() && row->IsEnabled() && row->IsMouseEnabled() && target->IsEnabled() &&
         target->IsMouseEnabled();
}

int FindMenuRow(CListUI& rows, int from, int step) {
  for (int i = from; i >= 0 && i < rows.GetCount(); i += step) {
    if (MenuRowUsable(rows.GetItemAt(i))) return i;
  }
  return -1;
}

void FocusMenuRow(CPaintManagerUI& pm, CControlUI* pRow) {
  pm.Navigator().FocusPopupRow(MenuRowTarget(pRow));
}

}  // namespace

void FocusFirstMenuRow(CPaintManagerUI& pm, CControlUI* pList) {
  auto* rows = pList ? static_cast<CListUI*>(pList->GetInterface(L"List")) : nullptr;
  if (!rows) return;
  pm.UpdateLayout();
  const int first = FindMenuRow(*rows, 0, 1);
  if (first >= 0) FocusMenuRow(pm, rows->GetItemAt(first));
}

bool HandleMenuKey(CPaintManagerUI& pm, CControlUI* pList, UINT key, WORD keyState) {
  auto* list = pList ? static_cast<CListUI*>(pList->GetInterface(L"List")) : nullptr;
  if (!list) return false;
  int at = -1;
  for (int i = 0; i < list->GetCount() && at < 0; ++i) {
    CControlUI* row = list->GetItemAt(i);
    CControlUI* focus = pm.GetFocus();
    if (focus && (focus == row || focus == MenuRowTarget(row))) at = i;
  }
  int next = -1;
  switch (key) {
    case VK_RETURN:
    case VK_SPACE: {
      if (at < 0) return true;
      // The menu goes at once; what the row opens may come only once its choice has been
      // handled: the keys typed meanwhile are that window's, not the one behind the menu's.
      HoldKeysForWhatOpens();
      const CPaintManagerUI::KeyScope scope(pm, keyState);
      CControlUI* row = list->GetItemAt(at);
      CControlUI* target = MenuRowTarget(row);
      if (target != row) {
        target->Activate();
      } else {
        pm.SendNotify(row, DUI_MSGTYPE_ITEMCLICK);
      }
      return true;
    }
    case VK_UP:
      // From nowhere (a menu the pointer opened) Up starts at the end, Down at the start.
      next = at < 0 ? FindMenuRow(*list, list->GetCount() - 1, -1) : FindMenuRow(*list, at - 1, -1);
      break;
    case VK_DOWN:
      next = FindMenuRow(*list, at + 1, 1);
      break;
    case VK_HOME:
      next = FindMenuRow(*list, 0, 1);
      break;
    case VK_END:
      next = FindMenuRow(*list, list->GetCount() - 1, -1);
      break;
    default:
      return false;
  }
  if (next >= 0) FocusMenuRow(pm, list->GetItemAt(next));
  return true;
}

}  // namespace DuiLib
