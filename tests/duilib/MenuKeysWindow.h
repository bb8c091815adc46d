#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TestWindow.h"
#include "duilib/UIMenu.h"

namespace duitest {

// A window that hands its keys to the menu's keys first, as a menu window does. The rows chosen
// are written down; `onChoice` runs after each, as a menu acts on its choice.
class MenuKeysWindow : public TestWindow {
 public:
  explicit MenuKeysWindow(std::wstring xml) : TestWindow(std::move(xml)) {}
  DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM w, DuiLib::LPARAM l) override {
    if (msg == DuiLib::WM_KEYDOWN &&
        DuiLib::HandleMenuKey(pm, pm.FindControl(L"menulist"), static_cast<DuiLib::UINT>(w),
                              DuiLib::KeyStateOf(l))) {
      return 0;
    }
    return TestWindow::HandleMessage(msg, w, l);
  }
  void Notify(DuiLib::TNotifyUI& msg) override {
    TestWindow::Notify(msg);
    if (msg.sType != DUI_MSGTYPE_ITEMCLICK) return;
    choices.push_back(msg);
    if (onChoice) onChoice();
  }
  std::vector<DuiLib::TNotifyUI> choices;
  std::function<void()> onChoice;
};

}  // namespace duitest
