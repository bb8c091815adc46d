/*
 * Passes message boxes to UIMgr and opens files or folders through the desktop's opener, telling a
 * callback when no program takes the path. GetPageShell returns the shell set with SetPageShell,
 * or else a default one that logs the path and shows a toast.
 */
#include "ui/PageShell.h"

#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/ShellDialogs.h"
#include "ui/UIMgr.h"

namespace {

using NoProgram = std::function<void(const std::wstring& path)>;

class DesktopPageShell : public IPageShell {
 public:
  explicit DesktopPageShell(NoProgram noProgram) : _noProgram(std::move(noProgram)) {}

  int ShowMsgBox(DuiLib::HWND owner, const MsgBoxParam& param) override {
    // Null owner: the box is centred on the main window.
    return UIMgr::Instance().ShowMsgBoxParam(param, owner);
  }
  bool OpenPath(const std::wstring& path) override { return Hand(path, &OpenWithDesktop); }
  bool ShowInFolder(const std::wstring& path) override {
    return Hand(path, &OpenFolderAndSelectFile);
  }

 private:
  using Opener = bool (*)(const std::wstring&, platform::OpenOutcome);

  // A missing path is the caller's to report; a path nothing could take is ours.
  bool Hand(const std::wstring& path, Opener opener) {
    if (path.empty()) return false;
    // The callback and path are copied, and this is not captured, because the opener may give up
    // after the shell has gone.
    NoProgram noProgram = _noProgram;
    std::function<void()> tell;
    if (noProgram) tell = [noProgram, path] { noProgram(path); };
    if (opener(path, OnUiThreadWhenNotOpened(std::move(tell)))) return true;
    // The opener returned false, so the callback runs before Hand returns, and only for a path
    // that exists.
    if (_noProgram && (RegularFileExists(path) || FolderExists(path))) _noProgram(path);
    return false;
  }

  NoProgram _noProgram;
};

// Borrowed: the shell must outlive its use here, or be replaced with null first.
IPageShell* g_shell = nullptr;

void ShowNoProgram(const std::wstring& path) {
  LOG_WARN(L"no program of the desktop opened %ls", path.c_str());
  UIMgr::Instance().ShowToast(kNoProgramForFile, "", nullptr, 0);
}

}  // namespace

void ShowNoBrowser() { UIMgr::Instance().ShowToast(kNoBrowserForPage, "", nullptr, 0); }

std::unique_ptr<IPageShell> MakeDesktopPageShell(NoProgram noProgram) {
  return std::make_unique<DesktopPageShell>(std::move(noProgram));
}

IPageShell& GetPageShell() {
  static DesktopPageShell desktop(&ShowNoProgram);
  return g_shell != nullptr ? *g_shell : desktop;
}

void SetPageShell(IPageShell* shell) { g_shell = shell; }
