#include "ui/PageShell.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "base/ShellDialogs.h"

namespace {

// The program's own message box replaces this one once the shared windows are in: the box
// below is the one modal question the page base needs until then.
int ShowPlainMsgBox(DuiLib::HWND owner, const MsgBoxParam& param) {
  QMessageBox box(owner);
  box.setWindowTitle(QString::fromStdWString(param.title));
  box.setText(QString::fromStdWString(param.text));
  switch (param.iconKind) {
    case 1:
      box.setIcon(QMessageBox::Critical);
      break;
    case 2:
      box.setIcon(QMessageBox::Question);
      break;
    case 3:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  QPushButton* ok = box.addButton(QString::fromStdWString(param.okText), QMessageBox::AcceptRole);
  if (param.showCancel != 0) {
    box.addButton(QString::fromStdWString(param.cancelText), QMessageBox::RejectRole);
  }
  box.exec();
  return box.clickedButton() == ok ? 0 : 1;
}

class DesktopPageShell : public IPageShell {
 public:
  int ShowMsgBox(DuiLib::HWND owner, const MsgBoxParam& param) override {
    return ShowPlainMsgBox(owner, param);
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
