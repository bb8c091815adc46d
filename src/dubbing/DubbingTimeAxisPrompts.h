#pragma once

#include "dubbing/TimeAxisDefaultPrompts.h"

// The time axis's questions through the program's own message box; its menus are the default
// prompts' list menu.
class CDubbingTimeAxisPrompts : public CTimeAxisDefaultPrompts {
 public:
  static CDubbingTimeAxisPrompts& Instance();
  int Ask(const std::wstring& title, const std::wstring& text) override;
};
