/*
 * Puts the time axis's questions to the user through the window manager's message box, from one
 * shared object.
 */
#include "dubbing/DubbingTimeAxisPrompts.h"

#include "ui/UIMgr.h"

CDubbingTimeAxisPrompts& CDubbingTimeAxisPrompts::Instance() {
  static CDubbingTimeAxisPrompts prompts;
  return prompts;
}

int CDubbingTimeAxisPrompts::Ask(const std::wstring& title, const std::wstring& text) {
  return UIMgr::Instance().ShowMsgBox(title, text, 2, 1);
}
