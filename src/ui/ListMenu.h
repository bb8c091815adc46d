#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/MenuWnd.h"

namespace DuiLib {
class CListUI;
}

// A menu built at run time from item texts and ids. The chosen id reaches the control that
// opened the menu as "clickmenuitem" (wParam the id, lParam the item's tag) once the menu is
// gone; a menu closed without a choice, or whose control has gone meanwhile, sends nothing.
class CListMenu : public CMenuWnd {
 public:
  static constexpr int kWidth = 96;

  explicit CListMenu(DuiLib::CControlUI* owner);
  ~CListMenu() override;

  // Opens the menu at pt (written back as moved to stay on the screen); opened from the
  // keyboard, its first item has the focus.
  void ShowAt(int height, DuiLib::POINT& pt, DuiLib::HWND parent, bool byKeys = false);
  // Before ShowAt the item waits and is built with the window; afterwards it is built at once.
  void AddItem(const std::wstring& text, int id);

  int GetChosenId() const { return _chosenId; }
  bool IsChosen() const { return _chosen; }

 protected:
  void InitWindow() override;
  bool OnItemClick(void* param);

 private:
  void BuildItem(const std::wstring& text, int id);

  int _width = 0;
  int _height = 0;
  DuiLib::CListUI* _menuList = nullptr;
  std::vector<std::pair<std::wstring, int>> _waitingItems;
  // Cleared when the owner control is destroyed, so a late choice never reaches it.
  std::shared_ptr<DuiLib::CControlUI*> _owner;
  int _chosenId = -1;
  int _chosenTag = -1;
  bool _chosen = false;
};
