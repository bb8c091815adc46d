#pragma once

#include <QTimer>

#include <json/value.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AppPaths.h"
#include "base/MsgWindow.h"
#include "duilib/UIControl.h"
#include "logic/DataMgr.h"
#include "logic/IUIMgr.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"
#include "logicmgr/LogicMgrUIHelper.h"
#include "net/HttpGlobal.h"
#include "net/ServiceTestSupport.h"
#include "platform/DesktopOpener.h"
#include "service/MakerWebService.h"
#include "support/RecordingOpener.h"
#include "support/TempFolder.h"
#include "ui/AboutWnd.h"
#include "ui/AccountServices.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/IBrowserControl.h"
#include "ui/LoginWnd.h"
#include "ui/SharedWndFixture.h"
#include "ui/ShowToastWnd.h"
#include "ui/ThirdPartLoginWnd.h"

namespace account_test {

using namespace std::chrono_literals;

// The embedded browser as the account windows see it: it records what it is asked to load,
// and the test plays the engine's part (a page that ended, a response it captured).
class FakeBrowserControl : public DuiLib::CControlUI, public IBrowserControl {
 public:
  OwnerSettings& Owner() override { return owner; }
  void LoadUrl(const std::wstring&, const std::wstring& url) override {
    loads.push_back(url);
    current = url;
  }
  void Navigate(const std::wstring& url) override {
    navigations.push_back(url);
    current = url;
  }
  void Reload() override {}
  void CloseBrowser() override { ++closes; }
  std::wstring GetCurrentUrl() const override { return current; }

  // A response of the page: captured and handed over only when the owner asks for it.
  bool Respond(const std::wstring& url, const std::string& body) {
    if (!owner.onWantCapture || !owner.onWantCapture(url)) return false;
    if (owner.onResourceComplete) owner.onResourceComplete(url, 200, 0, body);
    return true;
  }

  OwnerSettings owner;
  std::vector<std::wstring> loads;
  std::vector<std::wstring> navigations;
  std::wstring current;
  int closes = 0;
};

inline FakeBrowserControl* BrowserOf(BaseWnd& wnd) {
  return dynamic_cast<FakeBrowserControl*>(wnd.GetPaintManager().FindControl(L"cef_browser_web"));
}

// The window manager as the logic manager reaches it: the getters of the real windows.
class AccountUIMgr : public IUIMgr {
 public:
  bool Init() override { return true; }
  bool CreateMainWnd() override { return true; }
  std::shared_ptr<IMainWnd> GetIMainWnd() override { return nullptr; }
  bool IsMainWndCreated() const override { return _created; }
  void SetMainWndCreated(bool created) override { _created = created; }
  std::shared_ptr<ISelectWnd> GetSelectAnchorWnd() override { return nullptr; }
  std::shared_ptr<ISelectWnd> GetSelectBgmWnd() override { return nullptr; }
  std::shared_ptr<ISelectWnd> GetSelectAudioEffectWnd() override { return nullptr; }
  std::shared_ptr<ISelectWnd> GetSelectTextTemplateWnd() override { return nullptr; }
  std::shared_ptr<ILoginWnd> GetLoginWnd() override { return UIMgr::Instance().GetLoginWnd(); }
  std::shared_ptr<IThirdPartLoginWnd> GetWexinLoginWnd() override {
    return UIMgr::Instance().GetWexinLoginWnd();
  }
  std::shared_ptr<IThirdPartLoginWnd> GetQQLoginWnd() override {
    return UIMgr::Instance().GetQQLoginWnd();
  }
  std::shared_ptr<IAboutWnd> GetAboutWnd() override { return UIMgr::Instance().GetAboutWnd(); }
  std::shared_ptr<IComonProgressWnd> GetComonProgressWnd() override { return nullptr; }
  std::shared_ptr<ITextToAudioWnd> GetTextToAudioWnd() override { return nullptr; }
  bool ShowComonProgressWnd(const std::wstring&) override { return false; }
  bool ShowLoginWnd(const std::wstring& notice, int flag, int value) override {
    ++loginShows;
    return UIMgr::Instance().ShowLoginWnd(notice, flag, value, nullptr);
  }
  bool ShowAboutWnd(int tab) override { return UIMgr::Instance().ShowAboutWnd(tab); }
  bool ShowToast(const std::wstring& text, const std::string& tag, int leftInset) override {
    return UIMgr::Instance().ShowToast(text, tag, nullptr, leftInset);
  }
  void ExitApp() override {}
  std::wstring GetErrorCodeText(const std::wstring& text, int32_t errorCode) override {
    return UIMgr::GetErrorCodeText(text, errorCode);
  }
  int loginShows = 0;

 private:
  bool _created = false;
};

using testing_support::RecordingOpener;

inline constexpr char kQrPage[] = "https://open.weixin.qq.com/connect/qrconnect?appid=a1";
inline constexpr wchar_t kQrPicture[] = L"https://open.weixin.qq.com/connect/qrcode/061abc";
inline constexpr char kQQPage[] = "https://graph.qq.com/oauth2.0/show?which=Login";

// The account windows over a logic manager of the test's own: its requests run on workers
// against the fake maker service and its results come back through the window manager's
// getters, as in the program. The QR page request answers a page and state; a scan-status poll
// answers "not scanned yet" until a test says otherwise.
class AccountWndTest : public shared_wnd_test::SharedWndTest {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }

  AccountWndTest()
      : messages(window, tasks),
        users(folder.Wide("UserInfo")),
        data(Sources()),
        helper(users),
        mgr(tasks, messages, users, data, helper) {
    tasks.SetMsgMgr(&messages);
  }

  DataMgrSources Sources() {
    DataMgrSources sources;
    sources.dataDir = folder.Wide("data") + L"/";
    sources.applicationIdDir = folder.Wide("ApplicationId");
    sources.appDataDir = folder.wstr();
    sources.channel = [this] { return channel; };
    sources.subChannel = [] { return std::wstring(L"web01"); };
    sources.version = [] { return std::wstring(L"1.2.3.4"); };
    sources.osName = [] { return std::wstring(L"Debian GNU/Linux 12 (bookworm)"); };
    return sources;
  }

  void SetUp() override {
    SharedWndTest::SetUp();
    ASSERT_TRUE(service.Start());
    service_test::WriteSettings({{"api_domain", service.Root()}});
    Json::Value qr;
    qr["url"] = kQrPage;
    qr["state"] = "st-1";
    service.Succeed("pc/get-qr-code", qr);
    Json::Value qq;
    qq["url"] = kQQPage;
    qq["state"] = "qq-1";
    service.Succeed("pc/qq-code", qq);
    service.Fail("pc/wait-loop", 0, "not scanned");
    ASSERT_TRUE(messages.Init());
    ASSERT_TRUE(SetStorePath(folder.Wide("store")));
    savedCreator = CustomCtrlBuildCallback::GetCreator(L"CefBrowserCtrl");
    CustomCtrlBuildCallback::SetCreator(
        L"CefBrowserCtrl", []() -> DuiLib::CControlUI* { return new FakeBrowserControl(); });
    mgr.SetUIMgr(&ui);
    LogicMgr::Statistics statistics;
    statistics.start = [](std::shared_ptr<DataPostAppInfo>) { return true; };
    mgr.SetStatistics(statistics);
    mgr.SetInitStep(LogicMgr::InitStep::Config, [] { return true; });
    mgr.SetInitStep(LogicMgr::InitStep::ClientUrls, [] { return true; });
    mgr.SetInitStep(LogicMgr::InitStep::UiChannel, [] { return true; });
    SetAccountServices(&mgr, &users, &data);
    platform::SetDesktopOpener(&opener);
    CLoginWnd::SetQrMovedForTests(false);
    ASSERT_TRUE(mgr.Init());
  }

  void TearDown() override {
    platform::SetDesktopOpener(nullptr);
    SetAccountServices(nullptr, nullptr, nullptr);
    CustomCtrlBuildCallback::SetCreator(L"CefBrowserCtrl", savedCreator);
    CLoginWnd::SetQrMovedForTests(false);
    SharedWndTest::TearDown();
    mgr.Exit();
    tasks.UnInit();
    window.Destroy();
    service.Stop();
  }

  // Runs the action once on the newest open browser-hosting pop-up of type W.
  template <class W>
  static void WhenHostOpen(std::function<void(W&)> action) {
    shared_wnd_test::SharedWndTest::WhenShownIn<W>(
        []() -> const auto& { return UIMgr::Instance().GetBrowserHostWnds(); }, std::move(action));
  }

  static bool WaitFor(const std::function<bool()>& done) { return duitest::RunUntil(done, 60000); }

  bool WaitForCalls(const std::string& path, std::size_t count) {
    return WaitFor([&] { return service.Calls(path).size() >= count; });
  }

  // The text of the toast shown over the window now, empty when none.
  static std::wstring ToastOn(DuiLib::HWND hwnd) {
    const CShowToastWnd* toast = CShowToastWnd::FindOn(hwnd);
    return toast ? toast->GetText() : std::wstring();
  }

  // A click on a control as the user sees it now: controls shown since the last paint are laid
  // out first.
  static void Press(BaseWnd& wnd, const wchar_t* name) {
    wnd.GetPaintManager().UpdateLayout();
    ClickNamed(wnd, name);
  }

  static void SetEditText(BaseWnd& wnd, const wchar_t* name, const std::wstring& text) {
    DuiLib::CControlUI* edit = wnd.GetPaintManager().FindControl(name);
    ASSERT_NE(edit, nullptr);
    edit->SetText(text.c_str());
  }

  static void Tick(BaseWnd& wnd, DuiLib::UINT_PTR timer) {
    wnd.HandleMessage(DuiLib::WM_TIMER, timer, 0);
  }

  // The service logs the user in and then answers the profile of that user.
  void AcceptLogin(const std::string& uid) {
    Json::Value login;
    login["token"] = "tok-" + uid;
    login["uid"] = uid;
    service.Succeed("pc/login", login);
    Json::Value profile;
    profile["uid"] = uid;
    profile["nickname"] = "nick-" + uid;
    service.Succeed("home/my-info", profile);
  }

  testing_support::TempFolder folder;
  std::wstring channel = L"qvdx";
  MsgWindow window;
  TaskMgr tasks;
  MsgMgr messages;
  UserInfoMgr users;
  DataMgr data;
  LogicMgrUIHelper helper;
  LogicMgr mgr;
  AccountUIMgr ui;
  standin::MakerWebService service;
  RecordingOpener opener;
  CustomCtrlBuildCallback::Creator savedCreator = nullptr;
};

}  // namespace account_test
