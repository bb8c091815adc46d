#include "logicmgr/LogicMgr.h"

#include "LogicMgrTestSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "Task/GetClientConfigTask.h"
#include "base/FFmpegPlugin.h"
#include "base/GlobalDefine.h"
#include "logic/MsgIds.h"
#include "net/HttpGlobal.h"
#include "net/ServiceTestSupport.h"
#include "service/MakerCatalogues.h"
#include "service/MakerWebService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace logicmgr_test {
namespace {

using standin::MakerWebService;
using namespace std::chrono_literals;

// Media jobs of these types run the test's own work function (neither needs the plug-in).
constexpr int kEchoType = FFMPEG_FUNC_TEXT_TRANSLATE;
constexpr int kBlockingType = FFMPEG_FUNC_WORD_PARSE;

// The logic manager end to end: its own start-up steps, its tasks on the worker pool against
// the fake maker service, the results through the message window to the recording windows.
class LogicMgrIntegrationTest : public LogicMgrFixture {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }

  void SetUp() override {
    ASSERT_TRUE(service.Start());
    service_test::WriteSettings({{"api_domain", service.Root()}});
    // The service offers its root over plain http, which the client refuses: the test's root
    // stays in place.
    Json::Value urls;
    urls["api_url"] = service.Root();
    service.Succeed(standin::kUrlConfigPath, urls);
    LogicMgrFixture::SetUp();
    window.RegisterHandler(MSG_TASK_RUN_ENDED, [this](uint32_t, uintptr_t wParam, intptr_t lParam) {
      messages.OnMsgTaskRunEnded(wParam, lParam);
      ++runsEnded;
      if (g_onNote) g_onNote();
    });
    // Every run is counted, so a test ends only after its tasks: a worker still talking to the
    // service would outlive the test's objects.
    mgr.SetTaskStarter(
        [this](const std::wstring& name, const std::shared_ptr<BaseAsyncTask>& task) {
          const int32_t id = tasks.StartTask(name, task);
          if (id != 0) ++runsStarted;
          return id;
        });
    savedEcho = FFMpegFuncTask::GetWorkFunction(kEchoType);
    savedBlocking = FFMpegFuncTask::GetWorkFunction(kBlockingType);
    FFMpegFuncTask::SetWorkFunction(kEchoType, [](FFMpegFuncTask& task, TaskContext*,
                                                  const std::shared_ptr<FFMpegFuncMsg>& msg) {
      msg->result["echo"] = task._params["text"];
      return true;
    });
  }
  void TearDown() override {
    EXPECT_TRUE(WaitAllRunsEnded());
    LogicMgrFixture::TearDown();
    FFMpegFuncTask::SetWorkFunction(kEchoType, savedEcho);
    FFMpegFuncTask::SetWorkFunction(kBlockingType, savedBlocking);
  }

  bool WaitFor(const std::string& entry) {
    return RunLoopUntil([this, entry] { return Has(entry); });
  }
  bool WaitAllRunsEnded() {
    return RunLoopUntil([this] { return runsEnded >= runsStarted; });
  }
  bool WaitRunsEnded(int count) {
    return RunLoopUntil([this, count] { return runsEnded >= count; });
  }
  Json::Value Profile(const std::string& uid) {
    Json::Value profile;
    profile["uid"] = uid;
    profile["nickname"] = "nick-" + uid;
    profile["phone"] = "13800000000";
    return profile;
  }

  MakerWebService service;
  int runsStarted = 0;
  int runsEnded = 0;
  FFMpegFuncTask::WorkFunction savedEcho;
  FFMpegFuncTask::WorkFunction savedBlocking;
};

TEST_F(LogicMgrIntegrationTest, StartUpWithAStoredLoginRefreshesTheProfileAndArmsTheChecks) {
  StoreLogin("u1", "tok-1");
  service.Succeed("home/my-info", Profile("u1"));
  ASSERT_TRUE(mgr.Init());
  ASSERT_TRUE(WaitFor("main.StartTimer:100002/1000"));
  EXPECT_TRUE(Has("main.StartTimer:100004/1800000"));
  EXPECT_EQ(CountOf("main.OnUserLogin"), 2);  // the stored login, then the fresh profile
  EXPECT_EQ(users.GetUserInfo()->wechatname, "nick-u1");
  EXPECT_EQ(users.GetLoginToken(), "tok-1");

  ASSERT_TRUE(service.WaitForCalls(standin::kUrlConfigPath, 1, 30s));
  const auto profileCalls = service.Calls("home/my-info");
  ASSERT_EQ(profileCalls.size(), 1u);
  EXPECT_EQ(profileCalls[0].Header("TOKEN"), "tok-1");
  EXPECT_EQ(profileCalls[0].Header("USERID"), "u1");
  EXPECT_EQ(profileCalls[0].Header("PRODUCT"), "qvdx");
  EXPECT_EQ(profileCalls[0].Header("CHANNEL"), "web01");
  EXPECT_TRUE(profileCalls[0].signatureValid);
  // The profile result asks for the side advert; without one the advert is hidden.
  ASSERT_TRUE(WaitFor("main.ShowClientAdv2:hide,,-1x-1,1,"));
  EXPECT_EQ(service.Calls(standin::kSideAdvertPath).size(), 1u);
}

TEST_F(LogicMgrIntegrationTest, MediaResultsReachThePageOrPopUpOfTheirTag) {
  ASSERT_TRUE(mgr.Init());
  ui.OpenAll();
  EXPECT_NE(mgr.FFMpeg(kEchoType, R"({"text":"hello"})", "4", "second"), 0);
  ASSERT_TRUE(WaitFor("page4.OnTaskResult"));
  const auto& result = ui.mainWnd->Page(4).results.back();
  EXPECT_TRUE(result->isTaskFinish);
  EXPECT_TRUE(result->isSuccess);
  EXPECT_EQ(result->result["echo"].asString(), "hello");
  EXPECT_EQ(result->tag2, "second");

  mgr.FFMpeg(kEchoType, "{}", "15", "");
  ASSERT_TRUE(WaitFor("ttsWnd.OnTaskResult"));

  // The pop-up has closed by the time its result arrives: it reaches nobody.
  ui.ttsWnd = nullptr;
  const int ended = runsEnded;
  journal.clear();
  mgr.FFMpeg(kEchoType, "{}", "15", "");
  ASSERT_TRUE(WaitRunsEnded(ended + 1));
  ASSERT_TRUE(Flush());
  EXPECT_TRUE(journal.empty()) << journal.front();
}

TEST_F(LogicMgrIntegrationTest, DownloadsReachTheOpenPickerOnly) {
  ASSERT_TRUE(mgr.Init());
  ui.OpenAll();
  standin::Reply picture;
  picture.body = "\x89PNG-bytes";
  service.Answer("files/portrait.png", picture);
  const std::string url = service.Root() + "files/portrait.png";
  mgr.DownloadFile(0, url, "v1", MSG_SRC_PAGE_SELECT_ANCHOR_WND, MSG_SRC_SUB_PAGE_SHOW_AVATAR,
                   LogicMgr::GetImageCachePath(L".png", url));
  ASSERT_TRUE(WaitFor("anchorPicker.OnDownloadFile"));
  const auto& item = ui.anchorPicker->downloads.back();
  EXPECT_EQ(item->id, "v1");
  EXPECT_EQ(item->secondTag, MSG_SRC_SUB_PAGE_SHOW_AVATAR);
  EXPECT_EQ(item->localPath, LogicMgr::GetImageCachePath(L".png", url));
  EXPECT_TRUE(std::filesystem::exists(platform::WideToUtf8String(item->localPath)));

  ui.anchorPicker = nullptr;
  const int ended = runsEnded;
  journal.clear();
  mgr.DownloadFile(0, url, "v2", MSG_SRC_PAGE_SELECT_ANCHOR_WND, "", folder.Wide("other.png"));
  ASSERT_TRUE(WaitRunsEnded(ended + 1));
  ASSERT_TRUE(Flush());
  EXPECT_TRUE(Only(journal, "anchorPicker").empty());
  for (const auto& download : ui.mainWnd->Page(0).downloads) EXPECT_NE(download->id, "v2");
}

TEST_F(LogicMgrIntegrationTest, AccountResultsReachTheLoginWindowAndTheStore) {
  ASSERT_TRUE(mgr.Init());
  ui.OpenAll();
  service.Fail("home/sendcode", 0, "too many");
  mgr.GetPhoneVerCode("13800000000", "");
  ASSERT_TRUE(WaitFor("login.OnGetPhoneVerCodeFailed:[-1]too many"));

  Json::Value login;
  login["token"] = "tok-9";
  login["uid"] = "u9";
  service.Succeed("pc/login", login);
  service.Succeed("home/my-info", Profile("u9"));
  mgr.UserLoginByPhoneAndCode("13800000000", "1234", "");
  ASSERT_TRUE(WaitFor("login.OnLoginResult:[0]success,ok"));
  EXPECT_EQ(users.GetUserId(), "u9");
  EXPECT_EQ(users.GetLoginToken(), "tok-9");
  EXPECT_TRUE(ui.mainWnd->Running(TIMER_ID_CHECK_USER_STATU, 6000));
  EXPECT_TRUE(ui.mainWnd->Running(TIMER_ID_GET_LOGIN_USER_INFO, 1800000));
  EXPECT_TRUE(Has("stats.report:account_active"));
  const auto calls = service.Calls("pc/login");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Field("phone"), "13800000000");
  EXPECT_EQ(calls[0].Field("code"), "1234");

  service.Fail(standin::kBgMusicCataloguePath, 0, "no music");
  EXPECT_NE(mgr.GetBgMusicList(), 0);
  ASSERT_TRUE(WaitFor("bgmPicker.SelectStatuTab:2"));
  EXPECT_EQ(mgr.GetBgMusicListState(), LogicMgr::LIST_FAILED);
  // The picker opened next says why at once.
  std::wstring reason;
  EXPECT_TRUE(mgr.CatalogueFailed(GetClientConfigTask::KIND_BG_MUSIC_LIST, reason));
  EXPECT_EQ(reason, L"no music");
  EXPECT_FALSE(mgr.CatalogueFailed(GetClientConfigTask::KIND_ANCHOR_LIST, reason));
}

// The user-status check answers that the login is gone: the service hears the logout with the
// old token, the user is forgotten, and the login window opens once.
TEST_F(LogicMgrIntegrationTest, ALostLoginEndsInTheLoginWindow) {
  StoreLogin("u1", "tok-1");
  service.Succeed("home/my-info", Profile("u1"));
  service.Fail("home/singlecheck", LogicMgr::kStatusLoginInvalid, "login invalid");
  ASSERT_TRUE(mgr.Init());
  ASSERT_TRUE(WaitFor("main.StartTimer:100002/1000"));
  // What the main window does when the timer fires.
  ui.mainWnd->Fire(TIMER_ID_CHECK_USER_STATU, [this] { EXPECT_TRUE(mgr.CheckUserStatu()); });
  ASSERT_TRUE(WaitFor("ui.ShowLoginWnd:账号登录失效,1,-1"));
  EXPECT_TRUE(Has("main.OnUserLogout:2"));
  EXPECT_EQ(users.GetUserInfo(), nullptr);
  EXPECT_FALSE(ui.mainWnd->GetTimerFlag(TIMER_ID_CHECK_USER_STATU));
  ASSERT_TRUE(service.WaitForCalls("login/login-out", 1, 30s));
  EXPECT_EQ(service.Calls("login/login-out")[0].Header("TOKEN"), "tok-1");
  ASSERT_TRUE(Flush());
  EXPECT_EQ(CountOf("ui.ShowLoginWnd:账号登录失效,1,-1"), 1);
}

// The plug-in install runs behind the modal progress window, whose loop keeps handling the
// results until the final one closes it.
TEST_F(LogicMgrIntegrationTest, APlugInCheckInstallsBehindTheProgressWindow) {
  ASSERT_TRUE(mgr.Init());
  ui.OpenAll();
  ASSERT_FALSE(IsFFmpegPlugInInstalled());
  bool closed = false;
  ui.progressWnd->onClose = [&closed] { closed = true; };
  ui.onShowProgress = [&] { ASSERT_TRUE(RunLoopUntil([&closed] { return closed; })); };
  EXPECT_EQ(mgr.CheckFFmpegPlugIn(), 0);
  EXPECT_TRUE(IsFFmpegPlugInInstalled());
  EXPECT_EQ(Only(journal, "ui.ShowComonProgressWnd"),
            Journal{"ui.ShowComonProgressWnd:正在安装多媒体插件"});
  EXPECT_TRUE(Has("progress.ClosePopup:1"));
  EXPECT_FALSE(Has("ui.ShowToast:多媒体插件安装失败!,,0"));
  // Installed now: no task, no window.
  journal.clear();
  EXPECT_EQ(mgr.CheckFFmpegPlugIn(), 0);
  EXPECT_TRUE(journal.empty());
}

// Exit while a job still runs: it returns within its bound, and the job's late result reaches
// no window.
TEST_F(LogicMgrIntegrationTest, ExitWithATaskStillRunningDeliversNothingAfterwards) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  FFMpegFuncTask::SetWorkFunction(kBlockingType,
                                  [&entered, released](FFMpegFuncTask&, TaskContext*,
                                                       const std::shared_ptr<FFMpegFuncMsg>& msg) {
                                    entered.set_value();
                                    released.wait();
                                    msg->result["late"] = true;
                                    return true;
                                  });
  ASSERT_TRUE(mgr.Init());
  ui.OpenAll();
  // Only the job is left running at the exit.
  ASSERT_TRUE(WaitAllRunsEnded());
  const int ended = runsEnded;
  ASSERT_NE(mgr.FFMpeg(kBlockingType, "{}", "1", ""), 0);
  ASSERT_EQ(entered.get_future().wait_for(30s), std::future_status::ready);

  journal.clear();
  mgr.Exit();
  EXPECT_EQ(journal, (Journal{"stats.stop", "main.CloseMainWnd:1"}));
  release.set_value();
  ASSERT_TRUE(WaitRunsEnded(ended + 1));
  ASSERT_TRUE(Flush());
  EXPECT_TRUE(ui.mainWnd->Page(1).results.empty());
  EXPECT_EQ(journal, (Journal{"stats.stop", "main.CloseMainWnd:1"}));
}

// The bridge's text arrives as a copy-data message on the hidden window.
TEST_F(LogicMgrIntegrationTest, BridgeMessagesOpenOnlyWebAddresses) {
  ASSERT_TRUE(mgr.Init());
  const std::vector<std::string> texts{R"({"url":"https://kefu.example.com/"})",
                                       R"({"url":"file:///etc/shadow"})", "not json"};
  for (const std::string& text : texts) {
    CopyDataStruct copy;
    copy.dwData = 3;
    copy.cbData = static_cast<uint32_t>(text.size());
    copy.lpData = text.data();
    messages.OnMsgCopyData(3, reinterpret_cast<intptr_t>(&copy));
  }
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://kefu.example.com/"});
}

}  // namespace
}  // namespace logicmgr_test
