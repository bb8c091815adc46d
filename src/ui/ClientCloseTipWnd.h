#pragma once

#include <functional>

#include "ui/BasePopWnd.h"

namespace DuiLib {
class CCheckBoxUI;
class COptionUI;
}  // namespace DuiLib

// Asked when the user closes the main window: minimise to the tray or exit, optionally
// remembered.
class CClientCloseTipWnd : public BasePopWnd {
 public:
  static constexpr int kChoiceTray = 1;
  static constexpr int kChoiceExit = 2;
  static constexpr int kChoiceNone = -1;

  CClientCloseTipWnd();
  int GetChoice() const { return _choice; }
  // Where a remembered choice goes ("closeper" of the settings unless a test puts its own).
  using Remember = std::function<bool(int choice)>;
  static void SetRemember(Remember remember);

 protected:
  void InitWindow() override;
  bool OnOkClick(void* param);

 private:
  DuiLib::COptionUI* _minOption = nullptr;
  DuiLib::COptionUI* _exitOption = nullptr;
  DuiLib::CCheckBoxUI* _checkBox = nullptr;
  int _choice = kChoiceNone;
};
