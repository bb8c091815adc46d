#pragma once

#include <functional>
#include <memory>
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
  // Fire-and-forget: false only when nothing could be started. When no program of the desktop
  // takes the file, at once or however late the opener gives up, the user is told so.
  virtual bool OpenPath(const std::wstring& path) = 0;
  virtual bool ShowInFolder(const std::wstring& path) = 0;
};

// What the user sees when no program of the desktop could open a file or show its folder.
inline constexpr wchar_t kNoProgramForFile[] = L"找不到可以打开该文件的程序";

// The desktop's shell over the installed opener; `noProgram` is told on the UI thread, with the
// path, when no program took it. The default shell logs that and shows kNoProgramForFile.
std::unique_ptr<IPageShell> MakeDesktopPageShell(
    std::function<void(const std::wstring& path)> noProgram);

// Tells the user that no browser opened a web page; the log already names the address.
void ShowNoBrowser();

// The installed shell, or the default one over the desktop and the program's message box.
IPageShell& GetPageShell();
// Null restores the default.
void SetPageShell(IPageShell* shell);
