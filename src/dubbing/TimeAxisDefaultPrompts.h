#pragma once

#include "dubbing/ITimeAxisPrompts.h"

// Prompts for an axis whose owner gave none: a Qt question box and the program's list menu.
class CTimeAxisDefaultPrompts : public ITimeAxisPrompts {
 public:
  static CTimeAxisDefaultPrompts& Instance();
  int Ask(const std::wstring& title, const std::wstring& text) override;
  void ShowMenu(DuiLib::CControlUI* owner, const std::vector<MenuItem>& items, int height,
                DuiLib::POINT ptScreen, bool byKeys) override;
};
