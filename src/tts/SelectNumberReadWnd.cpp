#include "tts/SelectNumberReadWnd.h"

CSelectNumberReadWnd::CSelectNumberReadWnd(DuiLib::HWND parent, DuiLib::CControlUI* owner)
    : CSelectDropDownWnd(parent, owner,
                         {L"SelectNumberReadWndClass", L"数字读法",
                          L"SelectNumberReadWnd/SelectNumberReadWnd.xml", 3}) {}

CSelectNumberReadWnd* CSelectNumberReadWnd::Show(DuiLib::HWND parent, DuiLib::CControlUI* owner,
                                                 int x, int y) {
  return MakeOpen<CSelectNumberReadWnd>(parent, owner, x, y);
}
