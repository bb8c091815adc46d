#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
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
    host.hasUnfinishedTask = [] { return true; };
    host.confirmExitWithTasks = [this] {
      ++asked;
      return goOn;
    };
  }
  void TearDown() override {
    UIMgr::Instance().ResetExitingForTests();
    CefMgr::Instance().SetCloseCallback(nullptr);
    ReleaseAppMainWnd();
    duitest::RunUntil([] { return false; }, 1);
    DuiLib::CPaintManagerUI::Term();
  }
  // The window's close asked for from inside a loop of the application's own, as in the
  // program; what that loop ended with (-1 when nothing ended it within a minute).
  int CloseInTheProgramsLoop() {
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    QTimer::singleShot(0, &giveUp,
                       [this] { wnd->SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_CLOSE); });
    giveUp.start(60000);
    return QCoreApplication::exec();
  }
  testing_support::TempFolder data;
  QuietHost host;
  std::shared_ptr<MainWnd> wnd;
  int asked = 0;
  bool goOn = false;
};

TEST_F(AppExitTest, ExitWithARunningTaskAsksAndCancelKeepsEverythingRunning) {
  wnd->SetTimerFlag(MainWnd::kUpdateTimer, true);
  wnd->StartTimer(MainWnd::kUpdateTimer, 60000);
  wnd->SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_CLOSE);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(wnd->IsExitPrepared());
  EXPECT_TRUE(wnd->IsWindowVisible());
  EXPECT_TRUE(wnd->GetTimerFlag(MainWnd::kUpdateTimer));
  EXPECT_FALSE(UIMgr::Instance().IsExiting());
}

// The close ends the program's loop (the window posts the quit), so it runs here inside a loop
// of the application's own, as in the program: a quit left behind would end at once every loop
// a later test runs.
TEST_F(AppExitTest, ExitWithARunningTaskConfirmedEndsCleanly) {
  goOn = true;
  EXPECT_EQ(CloseInTheProgramsLoop(), 0) << "the exit did not end the program's loop";
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_TRUE(host.logicQuitting);
  EXPECT_TRUE(host.msgMgrQuit);
  EXPECT_EQ(host.exitLogicCalls, 1);
  EXPECT_TRUE(duitest::RunUntil([this] { return !DuiLib::IsWindow(wnd->GetHWND()); }));
}

// Hour-long jobs end while the question waits for the user: once none runs, it goes and the
// exit ends as one with nothing running does.
TEST_F(AppExitTest, TheQuestionGoesWhenTheLastTaskEndsAndTheExitEndsCleanly) {
  bool running = true;
  host.hasUnfinishedTask = [&running] { return running; };
  host.confirmExitWithTasks = nullptr;
  bool shown = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (BaseWnd* pop : UIMgr::Instance().GetPopWnds()) {
      auto* box = dynamic_cast<CPopWndMsgBox*>(pop);
      if (!box || !box->GetHWND() || !box->GetHWND()->isVisible()) continue;
      shown = true;
      running = false;
      watch.stop();
    }
  });
  watch.start(1);
  EXPECT_EQ(CloseInTheProgramsLoop(), 0) << "the question stayed after the last task ended";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_TRUE(duitest::RunUntil([this] { return !DuiLib::IsWindow(wnd->GetHWND()); }));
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
