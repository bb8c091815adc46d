#pragma once

#include "duilib/UIDefs.h"

#include <string>

class BaseWnd;

// Toasts and message boxes of the task list, the result editor and the conversion pages, behind
// one seam so the window manager's own pop-ups can take over and tests can answer.
class IPageNotices {
 public:
  virtual ~IPageNotices() = default;
  // kind: 1 error, 4 plain, 6 muted; on the window, or the main window when null.
  virtual void ShowToast(BaseWnd* on, const std::wstring& text, int kind) = 0;
  // icon: 1 error, 2 question. -1 closed, 0 OK, 1 Cancel, 2 Esc.
  virtual int ShowMsgBox(DuiLib::HWND parent, const std::wstring& title, const std::wstring& text,
                         int icon, bool showCancel) = 0;
};

IPageNotices& GetPageNotices();
// Null restores the default.
void SetPageNotices(IPageNotices* notices);
