#pragma once

#include "ui/PopWndMsgBox.h"

// The message box every part of the program shows: its own skin, and a plain text drawn in
// the box's grey and centred.
class CMsgBoxWndA3 : public CPopWndMsgBox {
 public:
  CMsgBoxWndA3() {
    _skinPath = L"WndMsgBox\\MsgWndA3.xml";
    _variant = 3;
  }
};
