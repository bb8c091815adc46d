#include "dubbing/DubbingTimeAxisPrompts.h"

#include "duilib/UIManager.h"
#include "ui/ListMenu.h"
#include "ui/UIMgr.h"

CDubbingTimeAxisPrompts& CDubbingTimeAxisPrompts::Instance() {
  static CDubbingTimeAxisPrompts prompts;
  return prompts;
}

int CDubbingTimeAxisPrompts::Ask(const std::wstring& title, const std::wstring& text) {
  return UIMgr::Instance().ShowMsgBox(title, text, 2, 1);
}

void CDubbingTimeAxisPrompts::ShowMenu(DuiLib::CControlUI* owner,
                                       const std::vector<MenuItem>& items, int height,
                                       DuiLib::POINT ptScreen, bool byKeys) {
  if (!owner || items.empty()) return;
  // The menu deletes itself when its window goes.
  auto* menu = new CListMenu(owner);
  for (const MenuItem& item : items) menu->AddItem(item.text, item.id);
  DuiLib::HWND parent = owner->GetManager() ? owner->GetManager()->GetPaintWindow() : nullptr;
  menu->ShowAt(height, ptScreen, parent, byKeys);
}
