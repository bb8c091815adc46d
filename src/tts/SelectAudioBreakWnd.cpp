#include "tts/SelectAudioBreakWnd.h"

CSelectAudioBreakWnd::CSelectAudioBreakWnd(DuiLib::HWND parent, DuiLib::CControlUI* owner)
    : CSelectDropDownWnd(parent, owner,
                         {L"SelectAudioBreakWndClass", L"插入停顿",
                          L"SelectAudioBreakWnd/SelectAudioBreakWnd.xml", 8}) {}

CSelectAudioBreakWnd* CSelectAudioBreakWnd::Show(DuiLib::HWND parent, DuiLib::CControlUI* owner,
                                                 int x, int y) {
  auto* wnd = new CSelectAudioBreakWnd(parent, owner);
  if (wnd->Open(x, y)) return wnd;
  delete wnd;
  return nullptr;
}
