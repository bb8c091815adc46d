/*
 * Opens the account pop-ups through ShowSingle, so each call fills its window before showing it
 * and answers false when that window is already open. The getters hand out the shared member,
 * which is null except while its window is up.
 */
#include "logic/UserInfoMgr.h"
#include "ui/AboutWnd.h"
#include "ui/AccountServices.h"
#include "ui/LoginWnd.h"
#include "ui/QQLoginWnd.h"
#include "ui/UIMgr.h"
#include "ui/WexinLoginWnd.h"

bool UIMgr::ShowLoginWnd(const std::wstring& notice, int flag, int number, DuiLib::HWND parent) {
  const bool shown = ShowSingle(
      _loginWnd, parent, [&](CLoginWnd& wnd) { wnd.SetNotice(notice, flag, number); },
      [](CLoginWnd&) {});
  if (!shown) return false;
  // ShowSingle returns only after the login window has closed and been released, so the toast
  // lands on the parent. Closing without a logged-in user still answers true, just without the
  // toast.
  if (AccountUsers().GetUserInfo()) ShowToast(L"登录成功", "", parent, 0);
  return true;
}

bool UIMgr::ShowWexinLoginWnd(DuiLib::HWND parent, const std::string& url,
                              const std::string& scene) {
  return ShowSingle(
      _wexinLoginWnd, parent, [&](CWexinLoginWnd& wnd) { wnd.SetLoginPage(url, scene); },
      [](CWexinLoginWnd&) {});
}

std::shared_ptr<CThirdPartLoginWnd> UIMgr::GetWexinLoginWnd() const { return _wexinLoginWnd; }

bool UIMgr::ShowQQLoginWnd(DuiLib::HWND parent, const std::string& url, const std::string& scene) {
  return ShowSingle(
      _qqLoginWnd, parent, [&](CQQLoginWnd& wnd) { wnd.SetLoginPage(url, scene); },
      [](CQQLoginWnd&) {});
}

std::shared_ptr<CThirdPartLoginWnd> UIMgr::GetQQLoginWnd() const { return _qqLoginWnd; }

bool UIMgr::ShowAboutWnd(int tab) {
  return ShowSingle(
      _aboutWnd, nullptr, [tab](CAboutWnd& wnd) { wnd.SetInitialTab(tab); }, [](CAboutWnd&) {});
}
