#include <QApplication>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "BuildConfig.h"
#include "app/AppLogic.h"
#include "app/AppMainWndHost.h"
#include "base/AppPaths.h"
#include "base/SystemInfo.h"
#include "duilib/TestWindow.h"
#include "duilib/UIManager.h"
#include "pages/MainWnd.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"
#include "ui/PageRegistry.h"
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
  int exitLogicCalls = 0;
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
    ReleaseAppMainWnd();
    duitest::RunUntil([] { return false; }, 1);
    DuiLib::CPaintManagerUI::Term();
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

TEST_F(AppExitTest, ExitWithARunningTaskConfirmedEndsCleanly) {
  goOn = true;
  wnd->SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_CLOSE);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(wnd->IsExitPrepared());
  EXPECT_TRUE(UIMgr::Instance().IsExiting());
  EXPECT_EQ(host.exitLogicCalls, 1);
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
