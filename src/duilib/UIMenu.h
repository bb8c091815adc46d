#pragma once

#include <memory>

#include "duilib/UIListContainerElement.h"
#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"

namespace DuiLib {

// A menu row: its text in the menu list's item style, or the controls its skin puts in it.
class CMenuElementUI : public CListContainerElementUI {
 public:
  CMenuElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintText(HDC hDC) override;
};

// A pop-up menu built from a menu skin (a list of MenuElement rows). Choosing a row closes the
// menu and then sends its owner control "clickmenuitem" through the owner's window: wParam is
// the row's index, lParam the row (CMenuElementUI*, valid during the notification: name, user
// data and tag). Up, Down, Home and End walk its rows and Return or space chooses, as a click
// does. Escape, a click outside and losing activation close it without a choice. The menu
// deletes itself once closed; an owner destroyed meanwhile is not told anything.
class CMenuWnd : public CWindowWnd, public INotifyUI {
 public:
  // Builds the menu from the skin and shows it at a screen point, kept on the screen.
  // Returns null when the skin cannot be built. Opened from the keyboard, its first row has
  // the focus.
  static CMenuWnd* ShowMenu(CControlUI* pOwner, LPCTSTR xml, POINT ptScreen, bool bByKeys = false);
  // Where a menu of the given size opens for a point: to the left of the point or above it when
  // it would pass the work area's right or bottom edge, and never off its top-left.
  static POINT PlaceMenu(POINT pt, SIZE size, const RECT& rcWork);

  CPaintManagerUI& GetPaintManager() { return m_pm; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

 protected:
  LPCTSTR GetWindowClassName() const override { return L"MenuClass"; }
  void OnFinalMessage(HWND hWnd) override;

 private:
  CMenuWnd(CControlUI* pOwner, LPCTSTR xml);
  void SendChoice();

  CPaintManagerUI m_pm;
  CDuiString m_sXml;
  // Cleared by the owner's destruction, so a late choice never reaches a dead control.
  std::shared_ptr<CControlUI*> m_pOwner;
  CControlUI* m_pChosen = nullptr;
  int m_iChosen = -1;
};

}  // namespace DuiLib
