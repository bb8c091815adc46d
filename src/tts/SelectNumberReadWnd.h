#pragma once

#include "tts/SelectDropDownWnd.h"

// "数字读法": "1" reads the number digit by digit, "2" as a value, "3" as a telephone number.
class CSelectNumberReadWnd : public CSelectDropDownWnd {
 public:
  // Opened 102 pixels above the button's top; null when the picker could not be shown (the
  // owner has had its empty "my_select" then).
  static CSelectNumberReadWnd* Show(DuiLib::HWND parent, DuiLib::CControlUI* owner, int x, int y);
  static constexpr int kOffsetAbove = 102;

 private:
  friend class CSelectDropDownWnd;
  CSelectNumberReadWnd(DuiLib::HWND parent, DuiLib::CControlUI* owner);
};
