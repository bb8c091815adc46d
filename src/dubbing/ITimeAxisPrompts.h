#pragma once

#include <string>
#include <vector>

#include "duilib/UIControl.h"

// The questions and menus of the time axis, passed in so the dubbing page can use the
// program's message box and tests can answer without a nested loop.
class ITimeAxisPrompts {
 public:
  struct MenuItem {
    std::wstring text;
    int id = 0;
  };
  virtual ~ITimeAxisPrompts() = default;
  // A modal question with OK and Cancel: -1 closed, 0 OK, 1 Cancel, 2 Esc.
  virtual int Ask(const std::wstring& title, const std::wstring& text) = 0;
  // A list menu at a screen point; the choice reaches the owner as "clickmenuitem" with the
  // item's id as wParam. Opened from the keyboard (byKeys), its first item has the focus.
  virtual void ShowMenu(DuiLib::CControlUI* owner, const std::vector<MenuItem>& items, int height,
                        DuiLib::POINT ptScreen, bool byKeys) = 0;
};
