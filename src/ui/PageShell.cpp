#include "ui/PageShell.h"

#include <QDesktopServices>
#include <QUrl>

#include "base/ShellDialogs.h"
#include "ui/UIMgr.h"

namespace {

class DesktopPageShell : public IPageShell {
 public:
  int ShowMsgBox(DuiLib::HWND owner, const MsgBoxParam& param) override {
    // Null owner: the box is centred on the main window.
    return UIMgr::Instance().ShowMsgBoxParam(param, owner);
  }
  bool OpenPath(const std::wstring& path) override {
    if (path.empty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(path)));
  }
  bool ShowInFolder(const std::wstring& path) override { return OpenFolderAndSelectFile(path); }
};

IPageShell* g_shell = nullptr;

}  // namespace

IPageShell& GetPageShell() {
  static DesktopPageShell desktop;
  return g_shell != nullptr ? *g_shell : desktop;
}

void SetPageShell(IPageShell* shell) { g_shell = shell; }
