#pragma once

#include "tts/SelectDropDownWnd.h"

// "插入停顿": eight pause lengths in milliseconds, which the editor writes as "[break=" N "]".
class CSelectAudioBreakWnd : public CSelectDropDownWnd {
 public:
  // Opened 234 pixels above the button's top; null when the picker could not be shown (the
  // owner has had its empty "my_select" then).
  static CSelectAudioBreakWnd* Show(DuiLib::HWND parent, DuiLib::CControlUI* owner, int x, int y);
  static constexpr int kOffsetAbove = 234;

 private:
  friend class CSelectDropDownWnd;
  CSelectAudioBreakWnd(DuiLib::HWND parent, DuiLib::CControlUI* owner);
};
