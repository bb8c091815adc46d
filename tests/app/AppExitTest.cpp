#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "BuildConfig.h"
#include "app/AppLogic.h"
#include "app/AppMainWndHost.h"
#include "base/AppPaths.h"
#include "base/SystemInfo.h"
#include "browser/CefMgr.h"
#include "duilib/TestWindow.h"
#include "duilib/UIManager.h"
#include "pages/MainWnd.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"
#include "ui/PageRegistry.h"
#include "ui/PopWndMsgBox.h"
#include "ui/UIMgr.h"

namespace {

// The program's own link to the main window, with the background requests left out.
class QuietHost : public AppMainWndHost {
 public:
  std::string GetChannel() override { return "qvdx"; }
  void GetAnchorList() override {}
  void GetAudioEffectList() override {}
  void GetAlertAdv() override {}
  void GetSideAdv() override {}
  void CheckUpdate() override {}
  void UnloadMediaLibraryAndExitLogic() override { exitLogicCalls++; }
  // The logic and message singletons outlive the test: their quit stays out of them.
  void SetLogicQuitting() override { logicQuitting = true; }
  void SetMsgMgrQuit() override { msgMgrQuit = true; }
  int exitLogicCalls = 0;
  bool logicQuitting = false;
  bool msgMgrQuit = false;
};

// A pop-up that runs the browser loop, as the QR login windows do.
class BrowserHost : public BasePopWnd {
 public:
  BrowserHost() {
    SetClassAndTitle(L"BrowserHostClass", L"host");
    _skinPath = L"<Window size=\"200,100\"><Control/></Window>";
    _isBrowserHost = true;
  }
};

class AppExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", data.str().c_str(), 1);
    GetChannel(QV_BRAND_KEY);
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    PageRegistry::InstallSkinClasses();
    wnd = std::make_shared<MainWnd>(host);
    ASSERT_TRUE(wnd->Create(nullptr, 0, 0));
    wnd->ShowWindow(true, true);
    SetAppMainWnd(wnd);
    host.hasUnfinishedTask = [this] { return running; };
  }
  void TearDown() override {
    watch.stop();
    UIMgr::Instance().ResetExitingForTests();
    CefMgr::Instance().SetCloseCallback(nullptr);
    ReleaseAppMainWnd();
    duitest::RunUntil([] { return false; }, 1);
    DuiLib::CPaintManagerUI::Term();
  }
  // Runs `start` inside a loop of the application's own, as the program's; what that loop
  // ended with (-1 when nothing ended it within a minute).
  static int RunTheProgramsLoop(const std::function<void()>& start) {
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    QTimer::singleShot(0, &giveUp, start);
    giveUp.start(60000);
    return QCoreApplication::exec();
  }
  int CloseInTheProgramsLoop() {
    return RunTheProgramsLoop(
        [this] { wnd->SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_CLOSE); });
  }
  // Answers the exit's question about running tasks as soon as it shows, and notes what it
  // asked and whether the main window stood behind it.
  void WhenAsked(std::function<void(CPopWndMsgBox&)> answer) {
    QObject::disconnect(&watch, nullptr, nullptr, nullptr);
    QObject::connect(&watch, &QTimer::timeout, [this, answer] {
      for (BaseWnd* pop : UIMgr::Instance().GetPopWnds()) {
        auto* box = dynamic_cast<CPopWndMsgBox*>(pop);
        if (!box || !box->GetHWND() || !box->GetHWND()->isVisible()) continue;
        watch.stop();
        ++asked;
        question = box->GetPaintManager().FindControl(L"MsgInfo_Text")->GetText();
        mainShownBehind = wnd->IsWindowVisible();
        box->GetPaintManager().UpdateLayout();
        answer(*box);
        return;
      }
    });
    watch.start(1);
  }
  static void Click(CPopWndMsgBox& box, const wchar_t* name) {
    DuiLib::CControlUI* control = box.GetPaintManager().FindControl(name);
    ASSERT_NE(control, nullptr);
    duitest::ClickControl(box.GetHWND(), control);
  }
  void ExitWithABrowserHostOpen(const std::function<void()>& exit) {
    running = false;
    BrowserHost login;
    bool preparedWhileHostRan = true;
    const int ended = RunTheProgramsLoop([&] {
      QTimer::singleShot(20, [&] {
        exit();
        preparedWhileHostRan = wnd->IsExitPrepared();
      });
      login.ShowPopupCentered(wnd->GetHWND(), 1);
    });
    EXPECT_EQ(ended, 0) << "the exit waited for the browser host";
    EXPECT_FALSE(preparedWhileHostRan);
    EXPECT_TRUE(wnd->IsExitPrepared());
    EXPECT_EQ(host.exitLogicCalls, 1);
  }
  testing_support::TempFolder data;
  QuietHost host;
  std::shared_ptr<MainWnd> wnd;
  bool running = true;
  QTimer watch;
  int asked = 0;
  std::wstring question;
  bool mainShownBehind = false;
};

// The exit is asked for from the tray menu too, with the main window hidden: the question
// shows it, and each way back keeps the program as it was.
TEST_F(AppExitTest, EachWayBackFromTheQuestionAboutRunningTasksKeepsEverythingRunning) {
  const struct {
    const char* what;
    std::function<void(CPopWndMsgBox&)> answer;
  } cases[] = {
      {"Cancel", [](CPopWndMsgBox& b) { Click(b, L"Cancel_Button"); }},
      {"Esc", [](CPopWndMsgBox& b) { duitest::KeyClick(b.GetHWND(), Qt::Key_Escape); }},
      {"the close button", [](CPopWndMsgBox& b) { Click(b, L"CloseButton"); }},
  };
  wnd->SetTimerFlag(MainWnd::kUpdateTimer, true);
  wnd->StartTimer(MainWnd::kUpdateTimer, 60000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asked = 0;
    wnd->ShowWindow(false, false);
    WhenAsked(c.answer);
    wnd->SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_CLOSE);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(question.find(L"当前任务列表有未完成的任务"), std::wstring::npos);
    EXPECT_TRUE(mainShownBehind);
    EXPECT_FALSE(wnd->IsExitPrepared());
    EXPECT_TRUE(wnd->IsWindowVisible());
    EXPECT_TRUE(wnd->GetTimerFlag(MainWnd::kUpdateTimer));
    EXPECT_FALSE(UIMgr::Instance().IsExiting());
  }
}

// The close ends the program's loop (the window posts the quit), so it runs here inside a loop
// of the application's own, as in the program: a quit left behind would end at once every loop
// a later test runs.
TEST_F(AppExitTest, ExitWithARunningTaskConfirmedEndsCleanly) {
  WhenAsked([](CPopWndMsgBox& b) { Click(b, L"OK_Button"); });
  EXPECT_EQ(CloseInTheProgramsLoop(), 0) << "the exit did not end the program's loop";
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_TRUE(host.logicQuitting);
  EXPECT_TRUE(host.msgMgrQuit);
  EXPECT_EQ(host.exitLogicCalls, 1);
  EXPECT_TRUE(duitest::RunUntil([this] { return !DuiLib::IsWindow(wnd->GetHWND()); }));
}

TEST_F(AppExitTest, WithNothingRunningTheExitAsksNothingAndEndsCleanly) {
  running = false;
  // Were it asked, the answer would keep the program and the loop would not end.
  WhenAsked([](CPopWndMsgBox& b) { Click(b, L"Cancel_Button"); });
  EXPECT_EQ(CloseInTheProgramsLoop(), 0) << "the exit did not end the program's loop";
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_EQ(host.exitLogicCalls, 1);
}

// Hour-long jobs end while the question waits for the user: once none runs, it goes and the
// exit ends as one with nothing running does.
TEST_F(AppExitTest, TheQuestionGoesWhenTheLastTaskEndsAndTheExitEndsCleanly) {
  // The task list's word that a task has ended.
  WhenAsked([this](CPopWndMsgBox&) {
    running = false;
    UIMgr::Instance().OnTaskEnded();
  });
  EXPECT_EQ(CloseInTheProgramsLoop(), 0) << "the question stayed after the last task ended";
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_TRUE(duitest::RunUntil([this] { return !DuiLib::IsWindow(wnd->GetHWND()); }));
}

// A pop-up running the browser loop (a QR login) is open when the exit is asked for: the exit
// closes it rather than waiting for the user, and ends once its loop has returned.
TEST_F(AppExitTest, AnOpenBrowserHostIsClosedByTheExitWhichThenEnds) {
  ExitWithABrowserHostOpen([this] { wnd->SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_CLOSE); });
}

// The same when the session ends (the process is asked to stop): one way out.
TEST_F(AppExitTest, AnOpenBrowserHostIsClosedByTheSessionsEndWhichThenEnds) {
  ExitWithABrowserHostOpen(&ExitForSession);
}

TEST_F(AppExitTest, DubbingHelpTickIsKeptInThePerUserSettings) {
  EXPECT_FALSE(host.GetDubbingHelpDone());
  host.SetDubbingHelpDone();
  EXPECT_TRUE(host.GetDubbingHelpDone());
  const std::wstring ini = GetConfigDir() + L"config.ini";
  EXPECT_EQ(platform::GetPrivateProfileInt(L"Param", L"popvideodubbinghelp", 0, ini), 1);
  EXPECT_EQ(ini.rfind(data.wstr(), 0), 0u);
}

}  // namespace
