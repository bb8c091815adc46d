#pragma once

#include <string>

class BaseWnd;

// Toasts of the task list, the result editor and the conversion pages, behind one seam so the
// window manager's own toast can take over and tests can read them. Message boxes go through
// the page base's shell (ui/PageShell.h).
class IPageNotices {
 public:
  virtual ~IPageNotices() = default;
  // kind: 1 error, 4 plain, 6 muted; on the window, or the main window when null.
  virtual void ShowToast(BaseWnd* on, const std::wstring& text, int kind) = 0;
  // The busy notice that disables the main window until HideBusy (no time-out, no cancel).
  virtual void ShowBusy(const std::wstring& text);
  // Enables the main window again and closes the busy notice if it is still there.
  virtual void HideBusy();
};

IPageNotices& GetPageNotices();
// Null restores the default.
void SetPageNotices(IPageNotices* notices);
