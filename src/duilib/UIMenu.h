#pragma once

#include "duilib/UIListContainerElement.h"
#include "duilib/UIManager.h"

// What a menu is made of: its rows and its keys. The pop-up window that shows one is the
// program's menu window (ui/MenuWnd.h).
namespace DuiLib {

// A menu row: its text in the menu list's item style, or the controls its skin puts in it.
class CMenuElementUI : public CListContainerElementUI {
 public:
  CMenuElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintText(HDC hDC) override;
};

// The keys of a menu, a list of rows (its "menulist"): Up, Down, Home and End move the focus, in
// sight, over the rows that can be chosen; Return or space chooses the focused row (its
// button's click, else the row's "itemclick"), sent as from the keyboard with the keys held
// (keyState). False for any other key.
bool HandleMenuKey(CPaintManagerUI& pm, CControlUI* pList, UINT key, WORD keyState);
// A menu opened from the keyboard starts with its first row that can be chosen focused.
void FocusFirstMenuRow(CPaintManagerUI& pm, CControlUI* pList);

}  // namespace DuiLib
