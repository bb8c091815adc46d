#pragma once

#include "dubbing/ITimeAxisPrompts.h"

// The time axis's questions and menus through the program's own message box and list menu.
class CDubbingTimeAxisPrompts : public ITimeAxisPrompts {
 public:
  static CDubbingTimeAxisPrompts& Instance();
  int Ask(const std::wstring& title, const std::wstring& text) override;
  void ShowMenu(DuiLib::CControlUI* owner, const std::vector<MenuItem>& items, int height,
                DuiLib::POINT ptScreen, bool byKeys) override;
};
