/*
 * Drives a LogicMgr through start-up, requests, task results and exit, and checks the effects as
 * lines of one text journal. Task starts are recorded instead of run, so a test hands the result
 * message to the matching handler itself and then reads what reached the windows, the statistics
 * and the user store. The journal is shared by the recording windows, the recorded statistics and
 * the task starter, which makes the order between them testable. Tests of requests and results
 * call InitQuietly first; it runs the start-up, opens the windows and empties the records. A
 * stored login has to exist before that call to be restored by it.
 */
#include "logicmgr/LogicMgr.h"

#include "LogicMgrTestSupport.h"
#include "Task/CheckUpdateTask.h"
#include "Task/FFMpegFuncTask.h"
#include "Task/GetClientConfigTask.h"
#include "Task/InstallFFmpegPlugInTask.h"
#include "Task/UserMgrTask.h"
#include "base/AdvertCounters.h"
#include "base/GlobalDefine.h"
#include "base/Md5.h"
#include "logic/CatalogueRecords.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace logicmgr_test {
namespace {

using testing_support::LogCapture;
using Step = LogicMgr::InitStep;

// One recorded start. The shared pointer keeps the task alive, so its fields and request context
// can still be read after the request has returned.
struct Started {
  std::wstring name;
  std::shared_ptr<BaseAsyncTask> task;
};

// The logic manager with its task start recorded instead of run.
class LogicMgrTest : public LogicMgrFixture {
 protected:
  // The base set-up goes first: it prepares the message window, the store folder and the fake
  // windows that a later Init uses. TaskPool is then replaced by a step that just succeeds, as no
  // task is run here.
  void SetUp() override {
    LogicMgrFixture::SetUp();
    mgr.SetTaskStarter(
        [this](const std::wstring& name, const std::shared_ptr<BaseAsyncTask>& task) {
          started.push_back({name, task});
          journal.push_back("start:" + platform::WideToUtf8String(name));
          return ++lastId;
        });
    mgr.SetInitStep(Step::TaskPool, [] { return true; });
  }

  // Init comes before OpenAll, and both records are emptied last, so a test sees only what its own
  // calls cause. Task ids are not reset: they go on from those the start-up used. Returns void
  // because ASSERT_TRUE needs it.
  void InitQuietly() {
    ASSERT_TRUE(mgr.Init());
    ui.OpenAll();
    journal.clear();
    started.clear();
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (const auto& s : started) names.push_back(s.name);
    return names;
  }
  // Null when nothing was started, and also when the latest task is of another type, so a non-null
  // answer checks the type too.
  template <class T>
  std::shared_ptr<T> Last() {
    return started.empty() ? nullptr : std::dynamic_pointer_cast<T>(started.back().task);
  }
  // Wraps every step so the journal shows where each begins.
  void JournalSteps() {
    for (int i = 0; i < LogicMgr::kInitStepCount; ++i) {
      const auto step = static_cast<Step>(i);
      // The current step is copied into the closure before SetInitStep replaces it, so the wrapper
      // calls the earlier body and not itself. Steps already replaced in SetUp stay replaced, just
      // wrapped. Has to be called before Init.
      mgr.SetInitStep(step, [this, step, body = mgr.GetInitStep(step)] {
        journal.push_back(std::string("step:") + StepName(step));
        return body();
      });
    }
  }

  // Builds the one message type that serves both a login and a profile refresh. (true, true, true)
  // is a successful login, (true, false, false) a failed one, and (false, true, true) a refresh,
  // which carries no token.
  std::shared_ptr<UserLoginMsg> LoginResult(bool didLogin, bool success, bool hasProfile) {
    auto msg = std::make_shared<UserLoginMsg>();
    msg->didLogin = didLogin;
    msg->isSuccess = success;
    msg->hasProfile = hasProfile;
    msg->uid = "u7";
    msg->loginToken = didLogin ? "tok-7" : "";
    msg->loginType = 3;
    msg->nickname = "nick";
    return msg;
  }

  // In the order of the starts, so an index names the n-th request since the last clear.
  std::vector<Started> started;
  // Raised before it is returned: the first start gets 101. An id is therefore not 0, the answer
  // of a request that started nothing.
  int32_t lastId = 100;
};

TEST_F(LogicMgrTest, InitRunsItsStepsInOrderAndRestoresAStoredLogin) {
  // Has to be stored before Init, whose StoredLogin step picks it up.
  StoreLogin("u1", "tok-1");
  JournalSteps();
  ASSERT_TRUE(mgr.Init());
  EXPECT_TRUE(mgr.IsInitOk());
  // Built after Init because statsDevice is filled by the start call. The journal holds only the
  // first character of the device number; the remaining values come from the stored login and the
  // fixture's Sources().
  const std::string app = "stats.start:" + statsDevice.substr(0, 1) +
                          ",u1,1.2.3.4,qvdx,web01,Debian GNU/Linux 12 (bookworm)";
  // The order matters between the steps: the statistics start with uid u1 already, which needs the
  // user and application data read before DataPost, and the login entries come last, when the main
  // window exists to receive them.
  EXPECT_EQ(journal, (Journal{"step:UIMgr",
                              "ui.Init",
                              "step:TaskPool",
                              "step:Config",
                              "step:UserInfo",
                              "step:Data",
                              "step:UiChannel",
                              "step:ClientUrls",
                              "start:GetClientUrlInfo",
                              "step:MainWnd",
                              "ui.CreateMainWnd",
                              "main.ShowAndActivate",
                              "step:DataPost",
                              app,
                              "stats.report:start_up",
                              "stats.report:device_active",
                              "step:StoredLogin",
                              "main.OnUserLogin",
                              "stats.setUid:u1",
                              "stats.report:account_active",
                              "start:GetLoginUserInfo"}));
  // An empty device number would give an empty first character on both sides of the comparison
  // above and pass, so it is checked on its own.
  EXPECT_FALSE(statsDevice.empty());
  EXPECT_TRUE(ui.mainWndCreated);
  // The profile refresh carries the stored login.
  const auto refresh = Last<UserLoginTask>();
  ASSERT_TRUE(refresh);
  EXPECT_FALSE(refresh->_doLogin);
  EXPECT_EQ(refresh->GetRequestContext().loginToken, "tok-1");
  EXPECT_EQ(refresh->GetRequestContext().userId, "u1");
}

TEST_F(LogicMgrTest, InitWithoutAStoredLoginRequestsNoProfile) {
  ASSERT_TRUE(mgr.Init());
  // The same start-up without StoreLogin leaves the address request as its single task;
  // GetLoginUserInfo is missing.
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"GetClientUrlInfo"});
  EXPECT_FALSE(Has("stats.report:account_active"));
  const auto urls = Last<GetClientConfigTask>();
  ASSERT_TRUE(urls);
  EXPECT_EQ(urls->m_eType, GetClientConfigTask::KIND_CLIENT_URL_INFO);
}

TEST_F(LogicMgrTest, ASecondInitAnswersTheFirstResultWithoutRunningAgain) {
  // With the steps wrapped, even a repeated step that has no visible effect of its own would leave
  // an entry after the clear.
  JournalSteps();
  ASSERT_TRUE(mgr.Init());
  journal.clear();
  EXPECT_TRUE(mgr.Init());
  EXPECT_TRUE(journal.empty());
}

// Only the main window and the statistics reporter end the start-up; a failed Init stays failed.
TEST_F(LogicMgrTest, FailingStepsAndWhatTheyEnd) {
  // lastStep is the final journal entry, which shows where the start-up ended. A null banner means
  // the log is not looked at for that row.
  struct Case {
    Step failing;
    bool initOk;
    const wchar_t* banner;
    const char* lastStep;
  };
  const Case cases[] = {
      {Step::MainWnd, false,
       L"-----------------------------UIMgr::Instance()->Init(hInstance) "
       L"Fail-----------------------------",
       "step:MainWnd"},
      {Step::DataPost, false,
       L"-----------------------------InitDataPost() Fail-----------------------------",
       "step:DataPost"},
      {Step::UIMgr, true, nullptr, "step:StoredLogin"},
      {Step::Config, true, nullptr, "step:StoredLogin"},
      {Step::UserInfo, true, nullptr, "step:StoredLogin"},
  };
  // Init keeps its result, so each row needs a manager of its own. It gets its own window, task
  // manager and message manager too, while the users, data, helper and fake windows are the
  // fixture's.
  for (const Case& c : cases) {
    SCOPED_TRACE(StepName(c.failing));
    LogCapture log;
    journal.clear();
    MsgWindow otherWindow;
    TaskMgr otherTasks;
    MsgMgr otherMessages(otherWindow, otherTasks);
    LogicMgr other(otherTasks, otherMessages, users, data, helper);
    other.SetUIMgr(&ui);
    other.SetStatistics(RecordingStatistics());
    other.SetTaskStarter(
        [](const std::wstring&, const std::shared_ptr<BaseAsyncTask>&) { return 1; });
    for (int i = 0; i < LogicMgr::kInitStepCount; ++i) {
      const auto step = static_cast<Step>(i);
      // Every step is replaced by one that reports its name and fails only if it is the row's.
      // With MainWnd failing, the journal ends at "step:MainWnd" and Init answers false; with
      // Config failing, it runs on to "step:StoredLogin" and answers true.
      other.SetInitStep(step, [this, step, &c] {
        journal.push_back(std::string("step:") + StepName(step));
        return step != c.failing;
      });
    }
    EXPECT_EQ(other.Init(), c.initOk);
    EXPECT_EQ(journal.back(), c.lastStep);
    if (c.banner != nullptr) {
      EXPECT_EQ(log.Count(c.banner), 1);
    }
    journal.clear();
    // The second call must repeat the first answer, false included, without entering a step.
    EXPECT_EQ(other.Init(), c.initOk);
    EXPECT_TRUE(journal.empty());
    // Ends the manager while the window and the task manager it refers to, locals of this round,
    // still exist.
    other.Exit();
  }
}

// The reporter refuses a record without a version, and the start-up fails with it.
TEST_F(LogicMgrTest, AStatisticsReporterThatCannotStartFailsInit) {
  // The data source reads this member through a callback, so it is emptied before
  // InitApplicationData builds the application data. The recorded start then finds an empty
  // version and answers false, which fails DataPost and with it Init.
  version.clear();
  data.InitApplicationData();
  EXPECT_FALSE(mgr.Init());
  EXPECT_FALSE(Has("stats.report:start_up"));
}

// The fixture's TearDown calls Exit after each test, whether or not Init ran, so this quiet case
// is one it depends on.
TEST_F(LogicMgrTest, ExitWithoutInitDoesNothing) {
  mgr.Exit();
  EXPECT_TRUE(journal.empty());
}

// The store's Temp folder was made by this run and holds nothing any more.
TEST_F(LogicMgrTest, ExitStopsStatisticsClosesTheMainWindowAndDeletesTheTempFolderItMade) {
  InitQuietly();
  // Called for its side effect: asking for the path makes the folder, as the next line confirms.
  // Without it there would be nothing for Exit to delete.
  GetStoreTempDir();
  ASSERT_TRUE(std::filesystem::is_directory(folder.path() / "store" / "Temp"));
  mgr.Exit();
  // The statistics stop before the main window closes.
  EXPECT_EQ(journal, (Journal{"stats.stop", "main.CloseMainWnd:1"}));
  EXPECT_FALSE(ui.mainWndCreated);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "store" / "Temp"));
  EXPECT_FALSE(mgr.IsInitialised());

  // Afterwards: no request starts a task, no result reaches a window, a second Exit is quiet.
  journal.clear();
  // A request after Exit answers 0 or false, the same as one that had nothing to start.
  EXPECT_EQ(mgr.FFMpeg(1, "{}", "0", ""), 0);
  EXPECT_EQ(mgr.GetAnchorList(), 0);
  EXPECT_EQ(mgr.UserLogout(1), 0);
  EXPECT_FALSE(mgr.CheckUserStatu());
  auto media = std::make_shared<FFMpegFuncMsg>();
  media->tag1 = "0";
  mgr.OnFFMpegFunc(media);
  mgr.OnUserLogin(LoginResult(true, true, true));
  mgr.OnJsBridgeAction(3, R"({"url":"https://example.com/"})");
  mgr.OnPopLoginWnd(1);
  mgr.Exit();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // journal.
  EXPECT_TRUE(journal.empty()) << journal.front();
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(opener.opened.empty());
}

// Every request becomes its task, under its pool name, with the user's and the application's
// context read at the moment of the request.
TEST_F(LogicMgrTest, RequestsBecomeTheirTasksWithTheRequestContext) {
  // Stored before the start-up so that the contexts below have a token and a user id to carry.
  StoreLogin("u1", "tok-1");
  InitQuietly();
  // Wraps each request as a call without arguments, so that requests with different parameters can
  // share one loop.
  struct Case {
    const wchar_t* name;
    std::function<int32_t()> request;
    std::string tag;  // expected caller tag of an account task
  };
  // CheckUserStatu answers a bool and is mapped to 1 or 0 to fit the common check for a non-zero
  // id. It takes no caller tag, hence the empty one.
  const Case cases[] = {
      {L"GetPhoneVerCode", [this] { return mgr.GetPhoneVerCode("13800000000", "t1"); }, "t1"},
      {L"UserLoginByPhoneAndCode",
       [this] { return mgr.UserLoginByPhoneAndCode("13800000000", "1234", "t2"); }, "t2"},
      {L"UserLoginByWeixin",
       [this] { return mgr.UserLoginByWeixin("un", "nick", "av", "2", "t3"); }, "t3"},
      {L"UserLoginByQQ", [this] { return mgr.UserLoginByQQ("un", "nick", "av", "1", "t4"); }, "t4"},
      {L"GetLoginUserInfo", [this] { return mgr.GetLoginUserInfo(""); }, ""},
      {L"GetWeChatQrCode", [this] { return mgr.GetWeChatQrCode("t5"); }, "t5"},
      {L"GetWeChatQrCodeScanStatu", [this] { return mgr.GetWeChatQrCodeScanStatu("scene", ""); },
       ""},
      {L"GetQQLoginUrl", [this] { return mgr.GetQQLoginUrl("t6"); }, "t6"},
      {L"GetQQLoginStatu", [this] { return mgr.GetQQLoginStatu("state", "t7"); }, "t7"},
      {L"CheckUserStatu", [this] { return mgr.CheckUserStatu() ? 1 : 0; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8String(c.name));
    started.clear();
    EXPECT_NE(c.request(), 0);
    // Compares the whole list, so a request that started a second task would fail here as well.
    ASSERT_EQ(Names(), std::vector<std::wstring>{c.name});
    const auto task = Last<UserMgrTaskBase>();
    ASSERT_TRUE(task);
    const RequestContext& context = task->GetRequestContext();
    // The names shift on the way: the data source's channel text, "qvdx", arrives as the product,
    // and its subChannel text, "web01", as the channel.
    EXPECT_EQ(context.product, "qvdx");
    EXPECT_EQ(context.channel, "web01");
    EXPECT_EQ(context.loginToken, "tok-1");
    EXPECT_EQ(context.userId, "u1");
    EXPECT_EQ(context.deviceNumber, data.GetApplicationData()->deviceId);
    EXPECT_EQ(context.callerTag, c.tag);
  }

  // The loop above checks the shared context; here the three logins are started again with
  // distinct values to see that each argument lands in its own field.
  started.clear();
  mgr.UserLoginByWeixin("union-w", "nick-w", "https://a/w.png", "2", "");
  mgr.UserLoginByQQ("union-q", "nick-q", "https://a/q.png", "1", "");
  mgr.UserLoginByPhoneAndCode("13800000000", "4321", "");
  const auto weixin = std::dynamic_pointer_cast<UserLoginTask>(started[0].task);
  const auto qq = std::dynamic_pointer_cast<UserLoginTask>(started[1].task);
  const auto phone = std::dynamic_pointer_cast<UserLoginTask>(started[2].task);
  // All three logins use the same task class, so the kind tells them apart: 3 for Weixin, 4 for
  // QQ.
  EXPECT_EQ(weixin->_loginKind, 3);
  EXPECT_EQ(weixin->_unionId, "union-w");
  EXPECT_EQ(weixin->_name, "nick-w");
  EXPECT_EQ(weixin->_avatarUrl, "https://a/w.png");
  EXPECT_EQ(qq->_loginKind, 4);
  EXPECT_EQ(qq->_sex, "1");
  EXPECT_EQ(phone->_phone, "13800000000");
  EXPECT_EQ(phone->_code, "4321");
  // Not an argument of the request: the invitation code is taken from the application data.
  EXPECT_EQ(phone->_keydid, data.GetApplicationData()->invitationCode);

  // The other families: the catalogue and advert kinds, the media job's values untouched.
  started.clear();
  mgr.GetSideAdv();
  mgr.GetAlertAdv();
  mgr.GetClientUrlInfo();
  mgr.FFMpeg(FFMPEG_FUNC_TEXT_TO_AUDIO, R"({"text":"hi"})", "15", "second");
  mgr.DownloadFile(0, "https://h/a.png", "id1", MSG_SRC_PAGE_SELECT_ANCHOR_WND, "sub", L"");
  EXPECT_TRUE(mgr.CheckUpdate());
  mgr.CommitFeedback("content", "contact");
  // The pool name of the feedback request ends in "Task", unlike the others; the text has to match
  // exactly.
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"GetSideAdv", L"GetAlertAdv", L"GetClientUrlInfo",
                                                L"FFMpeg", L"DownloadFile", L"CheckUpdate",
                                                L"CommitFeedbackTask"}));
  // The two adverts share a task class with the address request, so the kind is what distinguishes
  // them.
  EXPECT_EQ(std::dynamic_pointer_cast<GetClientConfigTask>(started[0].task)->m_eType,
            GetClientConfigTask::KIND_SIDE_ADV);
  EXPECT_EQ(std::dynamic_pointer_cast<GetClientConfigTask>(started[1].task)->m_eType,
            GetClientConfigTask::KIND_ALERT_ADV);
  const auto media = std::dynamic_pointer_cast<FFMpegFuncTask>(started[3].task);
  EXPECT_EQ(media->_funcType, FFMPEG_FUNC_TEXT_TO_AUDIO);
  // The job carries its JSON both ways: the text exactly as given, and parsed, where "text" reads
  // "hi". The tags pass through unchanged.
  EXPECT_EQ(media->_paramText, R"({"text":"hi"})");
  EXPECT_EQ(media->_params["text"].asString(), "hi");
  EXPECT_EQ(media->_tag1, "15");
  EXPECT_EQ(media->_tag2, "second");
}

TEST_F(LogicMgrTest, AUserStatusCheckNeedsALogin) {
  InitQuietly();
  EXPECT_FALSE(mgr.CheckUserStatu());
  // Refused before any task is made, not started and then dropped.
  EXPECT_TRUE(started.empty());
  // A request without a login still runs, with an empty token and user id.
  EXPECT_NE(mgr.GetLoginUserInfo(""), 0);
  EXPECT_EQ(Last<UserMgrTaskBase>()->GetRequestContext().loginToken, "");
}

// Hides the differing message and method types of the four catalogues behind common signatures, so
// one test body can run them all. The bool of `result` is the success flag, and `picker` is the
// prefix of that window's journal entries.
struct CatalogueCase {
  const char* name;
  std::function<int32_t(LogicMgr&)> request;
  std::function<void(LogicMgr&, bool)> result;
  std::function<LogicMgr::ListLoadState(LogicMgr&)> state;
  std::string picker;
  // True for the voice list alone, whose arrival also makes page0 select its default voice.
  bool selectsDefaultVoice;
};

// Msg is deduced from the handler's parameter, so a table row names only the member function and
// cannot pair it with the wrong message type.
template <class Msg>
std::function<void(LogicMgr&, bool)> Deliver(
    void (LogicMgr::*handler)(const std::shared_ptr<Msg>&)) {
  return [handler](LogicMgr& mgr, bool success) {
    auto msg = std::make_shared<Msg>();
    // Both flags mark a final result; a progress message leaves them unset.
    msg->isResult = msg->isTaskFinish = true;
    msg->isSuccess = success;
    (mgr.*handler)(msg);
  };
}

// Not requested or failed: a task; requesting: nothing; loaded: the stored catalogue goes to the
// open windows at once, without a task.
TEST_F(LogicMgrTest, CatalogueRequestsFollowTheirState) {
  const CatalogueCase cases[] = {
      {"GetAnchorList", [](LogicMgr& m) { return m.GetAnchorList(); },
       Deliver(&LogicMgr::OnGetAnchorList), [](LogicMgr& m) { return m.GetAnchorListState(); },
       "anchorPicker", true},
      {"GetBgMusicList", [](LogicMgr& m) { return m.GetBgMusicList(); },
       Deliver(&LogicMgr::OnGetBgMusicList), [](LogicMgr& m) { return m.GetBgMusicListState(); },
       "bgmPicker", false},
      {"GetAudioEffectList", [](LogicMgr& m) { return m.GetAudioEffectList(); },
       Deliver(&LogicMgr::OnGetAudioEffectList),
       [](LogicMgr& m) { return m.GetAudioEffectListState(); }, "effectPicker", false},
      {"GetTextTemplateList", [](LogicMgr& m) { return m.GetTextTemplateList(); },
       Deliver(&LogicMgr::OnGetTextTemplateList),
       [](LogicMgr& m) { return m.GetTextTemplateListState(); }, "templatePicker", false},
  };
  InitQuietly();
  ui.OpenAll();
  for (const CatalogueCase& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    EXPECT_EQ(c.state(mgr), LogicMgr::LIST_NOT_REQUESTED);
    // The first request starts a task and answers its id. The second finds the state at requesting
    // and answers 0. After the failure a request starts a task again, and after the success it
    // answers 0 without one.
    EXPECT_NE(c.request(mgr), 0);
    EXPECT_EQ(c.request(mgr), 0);
    EXPECT_EQ(c.state(mgr), LogicMgr::LIST_REQUESTING);
    c.result(mgr, false);
    EXPECT_EQ(c.state(mgr), LogicMgr::LIST_FAILED);
    EXPECT_NE(c.request(mgr), 0);
    c.result(mgr, true);
    EXPECT_EQ(c.state(mgr), LogicMgr::LIST_LOADED);
    EXPECT_EQ(c.request(mgr), 0);
    const std::string task = std::string("start:") + c.name;
    // One start, the failure shown as tab 2 of the picker, and the start of the retry.
    Journal expected{task, c.picker + ".SelectStatuTab:2", task};
    // Two identical rounds: the first comes from the successful result, the second from the
    // request made when the list was already loaded.
    for (int round = 0; round < 2; ++round) {
      if (c.selectsDefaultVoice) expected.push_back("page0.SelectDefaultAnchor");
      expected.push_back(c.picker + ".SelectStatuTab:1");
      expected.push_back(c.picker + ".BuildGroupList");
    }
    EXPECT_EQ(journal, expected);
  }
}

// Only the four catalogue kinds have a record: any other kind asked about has none, and a
// failure is told for its own kind only.
TEST_F(LogicMgrTest, AFailureIsToldForItsOwnCatalogueKindOnly) {
  InitQuietly();
  // isSuccess is left at its default, so this final result counts as a failure and its reason is
  // kept for the music list.
  auto failed = std::make_shared<GetBgMusicInfoMsg>();
  failed->isResult = failed->isTaskFinish = true;
  failed->reason = L"no music";
  mgr.OnGetBgMusicList(failed);
  std::wstring reason;
  // Mixes the other catalogue kinds, which have not failed, with kinds that have no record and the
  // extremes of the range, which must not be used as an index. The braces around each constant
  // give the list a single element type.
  for (int32_t kind : {INT32_MIN, -1, 0, int32_t{GetClientConfigTask::KIND_ANCHOR_LIST},
                       int32_t{GetClientConfigTask::KIND_TEXT_TEMPLATE_LIST},
                       int32_t{GetClientConfigTask::KIND_AUDIO_EFFECT_LIST}, 5,
                       int32_t{GetClientConfigTask::KIND_SIDE_ADV},
                       int32_t{GetClientConfigTask::KIND_CLIENT_URL_INFO}, INT32_MAX}) {
    EXPECT_FALSE(mgr.CatalogueFailed(kind, reason)) << kind;
  }
  EXPECT_TRUE(mgr.CatalogueFailed(GetClientConfigTask::KIND_BG_MUSIC_LIST, reason));
  EXPECT_EQ(reason, L"no music");
}

TEST_F(LogicMgrTest, OneUpdateCheckAtATimeAndTheTimerRearmedOnce) {
  InitQuietly();
  EXPECT_TRUE(mgr.CheckUpdate());
  // Answers true although it starts nothing: a check is already under way, so one task name is
  // expected for the two calls.
  EXPECT_TRUE(mgr.CheckUpdate());
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"CheckUpdate"});
  EXPECT_EQ(Last<CheckUpdateTask>()->localVersion, "");

  auto noNewVersion = std::make_shared<CheckUpdateMsg>();
  mgr.OnCheckUpdate(noNewVersion);
  EXPECT_EQ(mgr.GetUpdateCheckState(), 0);
  // The result has put the state back to 0, so this call starts a second task; together with the
  // first that makes the two names counted below.
  EXPECT_TRUE(mgr.CheckUpdate());
  mgr.OnCheckUpdate(noNewVersion);
  // Two results while the timer has not fired arm it once, with its period.
  EXPECT_EQ(Only(journal, "main.StartTimer"), Journal{"main.StartTimer:100001/1800000"});
  EXPECT_EQ(Names().size(), 2u);

  // Fired: the next result arms it again. A new version ends the checks.
  ui.mainWnd->Fire(TIMER_ID_CHECK_UPDATE, [this] { mgr.CheckUpdate(); });
  journal.clear();
  // The flag lives outside the fixture. It is cleared before the result so that a true must come
  // from it, and again at the end so that no later test inherits it.
  GetRunSetupAtExitFlag() = false;
  auto newVersion = std::make_shared<CheckUpdateMsg>();
  newVersion->hasNewVersion = true;
  mgr.OnCheckUpdate(newVersion);
  EXPECT_TRUE(GetRunSetupAtExitFlag());
  EXPECT_TRUE(Only(journal, "main.StartTimer").empty());
  EXPECT_EQ(mgr.GetUpdateCheckState(), 0);
  GetRunSetupAtExitFlag() = false;
}

TEST_F(LogicMgrTest, LoginAndProfileResultsArmTheirTimers) {
  InitQuietly();
  auto& main = *ui.mainWnd;
  // A successful login: 6 s to the status check, 30 min to the profile refresh.
  mgr.OnUserLogin(LoginResult(true, true, true));
  EXPECT_TRUE(main.Running(TIMER_ID_CHECK_USER_STATU, 6000));
  EXPECT_TRUE(main.Running(TIMER_ID_GET_LOGIN_USER_INFO, 1800000));
  // A profile refresh while the status timer is armed keeps the first period.
  mgr.OnUserLogin(LoginResult(false, true, true));
  EXPECT_TRUE(main.Running(TIMER_ID_CHECK_USER_STATU, 6000));
  // After it fired: the status result arms 60 s; a profile refresh, once fired, 1 s.
  main.Fire(TIMER_ID_CHECK_USER_STATU, [] {});
  auto status = std::make_shared<CheckUserStatuMsg>();
  status->statusCode = 0;
  mgr.OnCheckUserStatu(status);
  EXPECT_TRUE(main.Running(TIMER_ID_CHECK_USER_STATU, 60000));
  main.Fire(TIMER_ID_CHECK_USER_STATU, [] {});
  // A refresh that failed still arms the status timer.
  mgr.OnUserLogin(LoginResult(false, false, false));
  EXPECT_TRUE(main.Running(TIMER_ID_CHECK_USER_STATU, 1000));
  // A failed login arms only the profile timer.
  main.Fire(TIMER_ID_CHECK_USER_STATU, [] {});
  main.Fire(TIMER_ID_GET_LOGIN_USER_INFO, [] {});
  journal.clear();
  mgr.OnUserLogin(LoginResult(true, false, false));
  // Both timers have fired by now, so both were free to be armed. The single entry, 100004 for the
  // profile, shows that the status timer was left out on purpose and not because it was running.
  EXPECT_EQ(Only(journal, "main.StartTimer"), Journal{"main.StartTimer:100004/1800000"});
}

TEST_F(LogicMgrTest, ASuccessfulLoginIsStoredReportedShownAndFollowedByTheSideAdvert) {
  InitQuietly();
  // An older login of the same user, with another token and kind, shows which stored values the
  // new result replaces and which survive.
  ASSERT_TRUE(users.Login("u7", "tok-old", 4));
  users.GetUserInfo()->qqname = "qq-name";
  journal.clear();
  auto msg = LoginResult(true, true, true);
  msg->isLocked = true;
  msg->phone = "13800000000";
  mgr.OnUserLogin(msg);
  const auto user = users.GetUserInfo();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->id, "u7");
  EXPECT_EQ(user->loginToken, "tok-7");
  EXPECT_EQ(user->loginType, 3);
  EXPECT_EQ(user->wechatname, "nick");
  EXPECT_EQ(user->phone, "13800000000");
  // The locked flag of the message is stored as state 2.
  EXPECT_EQ(user->state, 2);
  // The profile carries no QQ name; the stored one stays.
  EXPECT_EQ(user->qqname, "qq-name");
  // Statistics and timers come first, then the windows, and the side advert is requested last.
  EXPECT_EQ(journal, (Journal{"stats.setUid:u7", "stats.report:account_active", "stats.setUid:u7",
                              "main.StartTimer:100004/1800000", "main.StartTimer:100002/6000",
                              "login.OnLoginResult:[-1],ok", "main.OnUserLogin",
                              "about.OnLoginStateChanged", "start:GetSideAdv"}));
}

// The service says the login is no longer valid: logged out here and there, asked to log in
// once, and no status check until the next login.
TEST_F(LogicMgrTest, ALostLoginLogsOutAndOpensTheLoginWindowOnce) {
  StoreLogin("u1", "tok-1");
  InitQuietly();
  // With a login window open the prompt would be skipped, as the next test shows, and there would
  // be nothing to count.
  ui.loginWnd = nullptr;
  auto lost = std::make_shared<CheckUserStatuMsg>();
  lost->statusCode = LogicMgr::kStatusLoginInvalid;
  mgr.OnCheckUserStatu(lost);
  // The login prompt is missing from this list because it goes through the message queue; it is
  // counted after the Flush below. The 2 given to OnUserLogout tells a lost login from a logout by
  // request, which passes 1 in its own test.
  EXPECT_EQ(journal, (Journal{"stats.setUid:", "main.StopTimer:100002", "start:UserLogout",
                              "main.OnUserLogout:2", "about.OnLoginStateChanged",
                              "main.StopTimer:100002", "start:GetSideAdv"}));
  // The logout task still has the old token although the store is empty afterwards, so its context
  // must be read before the user is removed.
  EXPECT_EQ(
      std::dynamic_pointer_cast<UserLogoutTask>(started[0].task)->GetRequestContext().loginToken,
      "tok-1");
  EXPECT_EQ(users.GetUserInfo(), nullptr);
  // A second answer of a check that was under way changes nothing more.
  mgr.OnCheckUserStatu(lost);
  ASSERT_TRUE(Flush());
  EXPECT_EQ(CountOf("ui.ShowLoginWnd:账号登录失效,1,-1"), 1);
  // The logout and the side advert of the first answer; the second answer adds no task.
  EXPECT_EQ(Names().size(), 2u);
  EXPECT_FALSE(ui.mainWnd->GetTimerFlag(TIMER_ID_CHECK_USER_STATU));
  EXPECT_FALSE(mgr.CheckUserStatu());
}

TEST_F(LogicMgrTest, TheLoginPromptOpensNoSecondLoginWindow) {
  InitQuietly();
  mgr.OnPopLoginWnd(1);
  EXPECT_TRUE(journal.empty());
  // From here no login window exists, and the fake does not set one when asked to show it, so each
  // of the three calls opens. Code 1 gives the text of a lost login; 0 and 7 give the plain
  // prompt.
  ui.loginWnd = nullptr;
  mgr.OnPopLoginWnd(0);
  mgr.OnPopLoginWnd(7);
  mgr.OnPopLoginWnd(1);
  EXPECT_EQ(journal, (Journal{"ui.ShowLoginWnd:,0,0", "ui.ShowLoginWnd:,0,0",
                              "ui.ShowLoginWnd:账号登录失效,1,-1"}));
}

TEST_F(LogicMgrTest, LogoutKillsTheStatusTimerAroundTheStoreAndAsksForTheSideAdvert) {
  StoreLogin("u1", "tok-1");
  InitQuietly();
  // Set by hand, since no login result has armed the timer in this test.
  ui.mainWnd->SetTimerFlag(TIMER_ID_CHECK_USER_STATU, true);
  const int32_t logoutId = mgr.UserLogout(1);
  // Two tasks start, the logout and then the side advert. The start-up took ids 101 and 102, so
  // the logout is 103, the advert 104, and the answer must be 103, the logout's own id.
  EXPECT_EQ(logoutId, lastId - 1);
  EXPECT_EQ(journal, (Journal{"stats.setUid:", "main.StopTimer:100002", "start:UserLogout",
                              "main.OnUserLogout:1", "about.OnLoginStateChanged",
                              "main.StopTimer:100002", "start:GetSideAdv"}));
  EXPECT_FALSE(ui.mainWnd->GetTimerFlag(TIMER_ID_CHECK_USER_STATU));
}

TEST_F(LogicMgrTest, AConfirmedScanStartsTheLoginOfItsKind) {
  InitQuietly();
  // Six results go in and two logins come out: only a success of kind 1 or 2 starts one. These
  // scan kinds differ from the login kinds 3 and 4 that the started tasks carry.
  for (const int kind : {1, 2, 5}) {
    for (const bool success : {false, true}) {
      auto msg = std::make_shared<GetThirdPartLoginStatuMsg>();
      msg->loginKind = kind;
      msg->isSuccess = success;
      msg->unionId = "union";
      msg->nickname = "nick";
      msg->avatarUrl = "https://a/b.png";
      msg->sex = "2";
      mgr.OnGetThirdPartLoginStatu(msg);
    }
  }
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"UserLoginByWeixin", L"UserLoginByQQ"}));
  EXPECT_EQ(std::dynamic_pointer_cast<UserLoginTask>(started[0].task)->_unionId, "union");
  EXPECT_EQ(CountOf("login.OnGetThirdPartLoginStatu"), 2);
  EXPECT_EQ(CountOf("qq.OnGetThirdPartLoginStatu"), 2);
}

TEST_F(LogicMgrTest, AdvertsShowHideOrLeaveTheScreenAlone) {
  InitQuietly();
  auto side = std::make_shared<GetClientAdv2Msg>();
  side->isSuccess = true;
  side->advId = "adv-9";
  side->imagePath = L"/store/adv2_bk.png";
  side->clickUrl = "https://example.com/x";
  side->width = 200;
  side->height = 100;
  side->urlLocation = 2;
  // The count is kept per advert outside the fixture, so the test compares with the value before
  // and does not expect 1.
  const int before = GetClientAdv2TotalPopCount(L"adv-9");
  mgr.OnGetClientAdv2(side);
  EXPECT_EQ(GetClientAdv2TotalPopCount(L"adv-9"), before + 1);
  mgr.OnGetClientAdv3(side);
  // A success without an image or address: an instruction to hide, not an error.
  auto empty = std::make_shared<GetClientAdv2Msg>();
  empty->isSuccess = true;
  mgr.OnGetClientAdv2(empty);
  mgr.OnGetClientAdv3(empty);
  // Without the control in the main window, neither showing nor hiding the second advert may reach
  // it.
  ui.mainWnd->hasAdv2Ctrl = false;
  mgr.OnGetClientAdv2(side);
  mgr.OnGetClientAdv2(empty);
  // Six results, three entries: both adverts are shown, the empty result hides only the second,
  // and the last two calls find no control.
  EXPECT_EQ(journal,
            (Journal{"main.ShowClientAdv2:show,/store/adv2_bk.png,200x100,2,https://example.com/x",
                     "main.ShowClientAdv3:show,adv-9,/store/adv2_bk.png,https://example.com/x,"
                     "200x100,2",
                     "main.ShowClientAdv2:hide,,-1x-1,1,"}));
}

// A bridge call is text from a web page: only code 3 with a JSON object whose "url" is an http
// or https address opens anything.
TEST_F(LogicMgrTest, TheBridgeOpensOnlyWebAddresses) {
  InitQuietly();
  // A null `opened` means that nothing may be opened.
  struct Case {
    uintptr_t code;
    const char* text;
    const char* opened;
  };
  // After the two accepted rows come wrong codes, other schemes, a value that is not text, a
  // missing key, an array, bare text, an empty string and cut-off JSON. The javascript row needs
  // the js delimiter because its text contains the characters that would end a plain raw string.
  const Case cases[] = {
      {3, R"({"url":"https://kefu.example.com/chat?id=1"})", "https://kefu.example.com/chat?id=1"},
      {3, R"({"url":"http://example.com"})", "http://example.com"},
      {2, R"({"url":"https://example.com"})", nullptr},
      {0, R"({"url":"https://example.com"})", nullptr},
      {3, R"({"url":"file:///etc/passwd"})", nullptr},
      {3, R"({"url":"/usr/bin/xterm"})", nullptr},
      {3, R"js({"url":"javascript:alert(1)"})js", nullptr},
      {3, R"({"url":42})", nullptr},
      {3, R"({"link":"https://example.com"})", nullptr},
      {3, R"(["https://example.com"])", nullptr},
      {3, "https://example.com", nullptr},
      {3, "", nullptr},
      {3, R"({"url":"https://example.com)", nullptr},
  };
  for (const Case& c : cases) {
    opener.opened.clear();
    mgr.OnJsBridgeAction(c.code, c.text);
    // The null case is split off because a std::string must not be built from a null pointer.
    const std::vector<std::string> expected =
        c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{};
    EXPECT_EQ(opener.opened, expected) << c.code << " " << c.text;
  }
}

TEST_F(LogicMgrTest, PlugInInstallResultsReachTheProgressWindow) {
  InitQuietly();
  auto progress = std::make_shared<InstallFFmpegPlugInMsg>();
  progress->progress = 30;
  mgr.OnInstallFFmpegPlugin(progress);
  auto failed = std::make_shared<InstallFFmpegPlugInMsg>();
  // Final but not successful: the popup is closed and a toast reports the failure. The earlier
  // message, which is not final, only moves the bar to 30 and shows "30%".
  failed->isResult = failed->isTaskFinish = true;
  mgr.OnInstallFFmpegPlugin(failed);
  EXPECT_EQ(journal, (Journal{"progress.SetProgressValue:30", "progress.ShowFileName:30%",
                              "progress.ClosePopup:1", "ui.ShowToast:多媒体插件安装失败!,,0"}));
}

TEST_F(LogicMgrTest, CachePathsNameFilesByTheDigestOfTheAddress) {
  struct Case {
    const char* address;
    const wchar_t* extension;
  };
  // The address's own extension counts only if its dot follows the last slash; otherwise the given
  // one is used. In "v1.2/portrait" the dot comes before that slash, and "no-slash.gif" has no
  // slash at all, so both get ".png".
  const Case cases[] = {
      {"https://cdn.example.com/voices/a.jpg", L".jpg"},
      {"https://cdn.example.com/voices/a", L".png"},
      {"https://cdn.example.com/v1.2/portrait", L".png"},
      {"no-slash.gif", L".png"},
      {"", L".png"},
  };
  for (const Case& c : cases) {
    // The digest covers the whole address, not just the file name, so equal names from different
    // folders get different files.
    const std::wstring digest = platform::Utf8ToWideString(GetStringMd5(c.address));
    EXPECT_EQ(LogicMgr::GetImageCachePath(L".png", c.address),
              GetStoreImageDir() + digest + c.extension)
        << c.address;
    EXPECT_EQ(LogicMgr::GetAudioCachePath(L".png", c.address),
              GetStoreAudioDir() + digest + c.extension)
        << c.address;
    // The folder is joined as it stands, so it has to end with a slash.
    EXPECT_EQ(LogicMgr::GetCachePathIn(L"/folder/", L".png", c.address),
              L"/folder/" + digest + c.extension)
        << c.address;
  }
  // Here the extension is taken as given, and the key need not be an address.
  EXPECT_EQ(LogicMgr::GetTempFilePath(L".mp3", "key"),
            GetStoreTempDir() + platform::Utf8ToWideString(GetStringMd5("key")) + L".mp3");
  // rfind from position 0 is a prefix test: the Temp folder lies inside this test's own folder.
  EXPECT_EQ(GetStoreTempDir().rfind(folder.wstr(), 0), 0u);
}

}  // namespace
}  // namespace logicmgr_test
