#include "app/AppMainWndHost.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "app/AppLogic.h"
#include "app/AppProcess.h"
#include "base/AdvertCounters.h"
#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "logic/DataMgr.h"
#include "logic/MsgMgr.h"
#include "logic/UserInfoMgr.h"
#include "pages/MainWnd.h"
#include "platform/IniFile.h"
#include "ui/UIMgr.h"

namespace {

// Where "不再提示" of the dubbing help is kept: the per-user settings, since the program's own
// folder is not writable once installed.
std::wstring UserConfigIni() {
  const std::wstring dir = GetConfigDir();
  return dir.empty() ? dir : dir + L"config.ini";
}

void Inform(DuiLib::HWND parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, QStringLiteral("温馨提示"), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

template <class F>
void PopMenu(DuiLib::HWND owner, DuiLib::POINT at,
             std::initializer_list<std::pair<int, const char*>> items, F chosen) {
  QMenu menu(owner);
  for (const auto& [index, text] : items) {
    QAction* action = menu.addAction(QString::fromUtf8(text));
    action->setData(index);
  }
  if (QAction* action = menu.exec(QPoint(at.x, at.y))) chosen(action->data().toInt());
}

}  // namespace

std::string AppMainWndHost::GetChannel() { return DataMgr::Instance().GetChannel(); }

// The logic layer's requests are not wired in yet: each says so in the log.
void AppMainWndHost::GetAnchorList() { LOG_INFO(L"GetAnchorList: no logic manager yet"); }
void AppMainWndHost::GetAudioEffectList() { LOG_INFO(L"GetAudioEffectList: no logic manager yet"); }
void AppMainWndHost::GetAlertAdv() { LOG_INFO(L"GetAlertAdv: no logic manager yet"); }
void AppMainWndHost::GetSideAdv() { LOG_INFO(L"GetSideAdv: no logic manager yet"); }
void AppMainWndHost::CheckUpdate() { LOG_INFO(L"CheckUpdate: no logic manager yet"); }
void AppMainWndHost::CheckUserStatu() { LOG_INFO(L"CheckUserStatu: no logic manager yet"); }
void AppMainWndHost::GetLoginUserInfo() { LOG_INFO(L"GetLoginUserInfo: no logic manager yet"); }
void AppMainWndHost::ReportDeviceActive() { LOG_INFO(L"ReportDeviceActive: no reporter yet"); }
void AppMainWndHost::ReportAccountActive() { LOG_INFO(L"ReportAccountActive: no reporter yet"); }
void AppMainWndHost::ReportUseDubButn() { LOG_INFO(L"ReportUseDubButn: no reporter yet"); }

bool AppMainWndHost::GetUser(User& user) {
  const auto info = UserInfoMgr::Instance().GetUserInfo();
  if (!info) return false;
  user.phone = info->phone;
  user.wechatName = info->wechatname;
  user.qqName = info->qqname;
  user.userId = info->id;
  user.avatarPath = info->avatrPath;
  return true;
}

void AppMainWndHost::ShowLoginWnd(DuiLib::HWND parent) {
  LOG_INFO(L"login asked for: this build has no login window");
  Inform(parent, QStringLiteral("此版本暂不支持登录：登录窗口需要内嵌浏览器，本版本尚未提供。"));
}

void AppMainWndHost::ShowAboutWnd(int tab) {
  LOG_INFO(L"about window asked for (tab %d): not in this build", tab);
  Inform(AppMainWnd() ? AppMainWnd()->GetHWND() : nullptr,
         QStringLiteral("关于与设置窗口在此版本中尚未提供。"));
}

void AppMainWndHost::ShowFeedbackWnd() {
  Inform(AppMainWnd() ? AppMainWnd()->GetHWND() : nullptr,
         QStringLiteral("反馈窗口在此版本中尚未提供。"));
}

void AppMainWndHost::ShowConfigMenu(DuiLib::HWND owner, DuiLib::POINT at) {
  PopMenu(owner, at, {{0, "设置"}, {2, "使用帮助"}, {3, "关于我们"}}, [](int index) {
    if (auto wnd = AppMainWnd()) wnd->OnConfigMenuItem(index);
  });
}

void AppMainWndHost::ShowTrayMenu(DuiLib::HWND owner, DuiLib::POINT at) {
  PopMenu(owner, at, {{0, "打开主界面"}, {1, "关于我们"}, {3, "退出"}}, [this](int index) {
    auto wnd = AppMainWnd();
    if (!wnd) return;
    if (index == 0 || index == 1 || index == 2) wnd->ShowAndActivate();
    if (index == 1) ShowAboutWnd(2);
    if (index == 3) ExitApp();
  });
}

int AppMainWndHost::ShowClientCloseTipWnd() {
  auto wnd = AppMainWnd();
  QMessageBox box(QMessageBox::Question, QStringLiteral("温馨提示"),
                  QStringLiteral("关闭主窗口时："), QMessageBox::NoButton,
                  wnd ? wnd->GetHWND() : nullptr);
  QPushButton* tray = box.addButton(QStringLiteral("最小化到托盘"), QMessageBox::AcceptRole);
  QPushButton* quit = box.addButton(QStringLiteral("退出程序"), QMessageBox::DestructiveRole);
  box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  QCheckBox remember(QStringLiteral("不再提示"));
  box.setCheckBox(&remember);
  box.exec();
  const int choice = box.clickedButton() == tray ? 1 : box.clickedButton() == quit ? 2 : -1;
  if (choice != -1 && remember.isChecked()) ConfigMgr::Instance().SetClosePer(choice);
  return choice;
}

int AppMainWndHost::AskDubbingHelp(DuiLib::HWND parent, bool& dontAskAgain) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("温馨提示"),
                  QStringLiteral("新功能不会用，查看视频教程快速上手哦"), QMessageBox::NoButton,
                  parent);
  QPushButton* ok = box.addButton(QStringLiteral("查看教程"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("不需要"), QMessageBox::RejectRole);
  QCheckBox check(QStringLiteral("不再提示"));
  box.setCheckBox(&check);
  box.exec();
  dontAskAgain = check.isChecked();
  return box.clickedButton() == ok ? 0 : 1;
}

void AppMainWndHost::OpenWebAddress(const std::wstring& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdWString(address)));
}

int AppMainWndHost::GetClosePer() { return ConfigMgr::Instance().GetClosePer(); }

bool AppMainWndHost::GetDubbingHelpDone() {
  const std::wstring ini = UserConfigIni();
  return !ini.empty() &&
         platform::GetPrivateProfileInt(L"Param", L"popvideodubbinghelp", 0, ini) != 0;
}

void AppMainWndHost::SetDubbingHelpDone() {
  const std::wstring ini = UserConfigIni();
  if (ini.empty() ||
      !platform::WritePrivateProfileString(L"Param", L"popvideodubbinghelp", L"1", ini)) {
    LOG_ERROR(L"popvideodubbinghelp not stored");
  }
}

void AppMainWndHost::IncClientAdv3PopCount(const std::string& advertId) {
  ::IncClientAdv3PopCount(Utf8ToWide(advertId));
}

void AppMainWndHost::ExitApp() {
  auto wnd = AppMainWnd();
  if (!wnd) return;
  const bool busy = hasUnfinishedTask && hasUnfinishedTask();
  if (busy) {
    wnd->ShowAndActivate();
    const bool goOn = confirmExitWithTasks ? confirmExitWithTasks() : [&wnd] {
      QMessageBox box(
          QMessageBox::Question, QString(),
          QStringLiteral("当前任务列表有未完成的任务，退出程序任务将自动终止，确定继续退出？"),
          QMessageBox::Ok | QMessageBox::Cancel, wnd->GetHWND());
      return box.exec() == QMessageBox::Ok;
    }();
    if (!goOn) {
      wnd->ShowAndActivate();
      return;
    }
  }
  UIMgr::Instance().SetExiting();
  UIMgr::Instance().CloseAllWnd();
  if (UIMgr::Instance().GetBrowserHostWnds().empty()) wnd->PrepareExit();
}

void AppMainWndHost::CloseAllPagePlayers() {}
void AppMainWndHost::SetLogicQuitting() {}
void AppMainWndHost::SetMsgMgrQuit() { MsgMgr::Instance().SetQuit(); }
void AppMainWndHost::UnloadMediaLibraryAndExitLogic() { ::UnloadMediaLibraryAndExitLogic(); }
bool AppMainWndHost::DubbingPageHoldsVideo() { return false; }
void AppMainWndHost::ShowAllTaskTypes() {}
