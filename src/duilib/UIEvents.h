#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

class CControlUI;

// An input or timer event on its way to one control.
struct TEventUI {
  int Type = 0;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  TCHAR chKey = 0;
  // The shift and ctrl keys held (MK_SHIFT, MK_CONTROL) with the key or the wheel's turn.
  WORD wKeyState = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // A key's event: what it opens was opened from the keyboard.
  bool bFromKeyboard = false;
};

// A notification from a control to its window: the type text says what happened.
struct TNotifyUI {
  CDuiString sType;
  CDuiString sVirtualWnd;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Sent while a key was being handled (a button pressed with Return or space), not a click,
  // and the shift and ctrl keys held with that key (MK_SHIFT, MK_CONTROL).
  bool bFromKeyboard = false;
  WORD wKeyState = 0;
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

class IMessageFilterUI {
 public:
  virtual ~IMessageFilterUI() = default;
  virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Mouse cursor shapes a control may ask for while the mouse is over it.
enum UICursor { UICURSOR_ARROW, UICURSOR_HAND, UICURSOR_SIZEWE, UICURSOR_SIZENS, UICURSOR_IBEAM };

// Notification type texts.
#define DUI_MSGTYPE_CLICK L"click"
#define DUI_MSGTYPE_SELECTCHANGED L"selectchanged"
#define DUI_MSGTYPE_TEXTCHANGED L"textchanged"
#define DUI_MSGTYPE_VALUECHANGED L"valuechanged"
#define DUI_MSGTYPE_ITEMSELECT L"itemselect"
#define DUI_MSGTYPE_ITEMCLICK L"itemclick"
// A tree node's double click.
#define DUI_MSGTYPE_ITEMDBCLICK L"itemdbclick"
// A list row's double click, or Return or space on the focused item of a keyboard group.
#define DUI_MSGTYPE_ITEMACTIVATE L"itemactivate"
#define DUI_MSGTYPE_LINK L"link"
#define DUI_MSGTYPE_KEYDOWN L"keydown"
#define DUI_MSGTYPE_RETURN L"return"
#define DUI_MSGTYPE_KILLFOCUS L"killfocus"
#define DUI_MSGTYPE_SETFOCUS L"setfocus"
#define DUI_MSGTYPE_WNDKILLFOCUS L"wndkillfocus"
#define DUI_MSGTYPE_TABSELECT L"tabselect"
#define DUI_MSGTYPE_MOUSEENTER L"mouseenter"
#define DUI_MSGTYPE_MOUSELEAVE L"mouseleave"
#define DUI_MSGTYPE_WINDOWINIT L"windowinit"
#define DUI_MSGTYPE_DROPDOWN L"dropdown"
#define DUI_MSGTYPE_SCROLL L"scroll"
#define DUI_MSGTYPE_TIMER L"timer"
#define DUI_MSGTYPE_MENU L"menu"

}  // namespace DuiLib
