#pragma once

#include <string>

#include "base/SharedRecords.h"
#include "duilib/UIDefs.h"

// What a tool page asks of the desktop and of the shared windows: a modal message box, opening
// a file with its program, showing a file in its folder. One seam, so the pages' tests answer
// the boxes and see the shell calls.
class IPageShell {
 public:
  virtual ~IPageShell() = default;
  // Modal; 0 when the user chose OK. owner null: centred on the main window.
  virtual int ShowMsgBox(DuiLib::HWND owner, const MsgBoxParam& param) = 0;
  // Fire-and-forget: false only when nothing could be started.
  virtual bool OpenPath(const std::wstring& path) = 0;
  virtual bool ShowInFolder(const std::wstring& path) = 0;
};

// The installed shell, or the default one over the desktop and the program's message box.
IPageShell& GetPageShell();
// Null restores the default.
void SetPageShell(IPageShell* shell);
