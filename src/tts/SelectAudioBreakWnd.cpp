/*
 * Gives the shared drop-down its class name, title, skin and the eight buttons, "btn_1" to
 * "btn_8", whose user data becomes the value handed back.
 */
#include "tts/SelectAudioBreakWnd.h"

CSelectAudioBreakWnd::CSelectAudioBreakWnd(DuiLib::HWND parent, DuiLib::CControlUI* owner)
    : CSelectDropDownWnd(parent, owner,
                         {L"SelectAudioBreakWndClass", L"插入停顿",
                          L"SelectAudioBreakWnd/SelectAudioBreakWnd.xml", 8}) {}

CSelectAudioBreakWnd* CSelectAudioBreakWnd::Show(DuiLib::HWND parent, DuiLib::CControlUI* owner,
                                                 int x, int y) {
  return MakeOpen<CSelectAudioBreakWnd>(parent, owner, x, y);
}
