#pragma once

#include <cstdint>

#include "ui/MenuWnd.h"

// A fixed menu of the main window: four items in "menulist", each with a label
// "lb_itemname" that takes the theme colour under the mouse. A click reports the item's index
// with the menu's message id and closes the menu.
class CFixedMenuWnd : public CMenuWnd {
 public:
  CFixedMenuWnd(DuiLib::HWND owner, uint32_t reportMsgId) : _owner(owner), _msgId(reportMsgId) {}

 protected:
  // Creates the menu at (x, y), brings it to the front and keeps it above other windows.
  void Open(const wchar_t* skinPath, int x, int y);
  void InitWindow() override;
  bool OnItemHover(void* param);
  bool OnItemClick(void* param);

  DuiLib::HWND _owner = nullptr;

 private:
  uint32_t _msgId = 0;
};

// The settings menu of the main window's title bar ("MainWnd\ConfigMenu.xml"), reported as
// message 0x1501.
class CMenuMainConfig : public CFixedMenuWnd {
 public:
  CMenuMainConfig(DuiLib::HWND owner, int x, int y, bool byKeys = false);
};
