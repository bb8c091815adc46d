/*
 * Runs the task list page in a test window over a real task manager whose jobs are held on a
 * condition variable, so a test can act at a moment when a known number of jobs is in progress. A
 * request adds a row and may start a job; the job counts itself into `running`, waits for
 * `released`, writes its file, and its message goes back to the page through route 5. Tests first
 * wait for `running` to reach the number they need, then act, then call Release. Tear-down
 * releases again and drains the workers before the window goes.
 */
#include "pages/PageTaskCenter.h"

#include "base/Encoding.h"
#include "base/FormatUtil.h"
#include "base/JsonHelper.h"
#include "duilib/TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "media/FFmpegPaths.h"
#include "media/MediaJobSupport.h"
#include "pages/PagesControls.h"
#include "pages/PagesGuiSupport.h"
#include "pages/PagesTestRuntime.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PopWndMsgBox.h"
#include "ui/UIMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

using namespace DuiLib;
using testing_support::TempFolder;

namespace {

const wchar_t kHostXml[] =
    LR"(<Window size="1000,640">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="15" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <VerticalLayout>
    <TaskCenterPage name="page_task_center"/>
  </VerticalLayout>
</Window>)";

// The task list over real workers whose jobs wait until the test lets them go, so the queue's
// limits and the quit request of a sign-out can be watched across threads.
class HeldJobsTest : public ::testing::Test {
 protected:
  // The folder is static because the environment variable keeps naming it after this function
  // returns; a local one would be deleted while later tests still run with its path.
  static void SetUpTestSuite() {
    static TempFolder runtimeDir;
    setenv("XDG_RUNTIME_DIR", runtimeDir.str().c_str(), 1);
    RegisterPagesControls();
  }

  void SetUp() override {
    ASSERT_TRUE(jobs.Ready());
    pagestest::UseSkins();
    // The function captures this fixture and runs on worker threads, so it may only be taken away,
    // and the fixture destroyed, after the last job has ended. TearDown waits for that.
    FFMpegFuncTask::SetWorkFunction(
        22, [this](FFMpegFuncTask& task, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>& msg) {
          // Counted before the wait, so a test that sees `running` at 5 knows five jobs have
          // entered and none has been let past the lock by Release yet. The counter is atomic
          // because tests read it without the mutex.
          ++running;
          {
            // The quit request comes without a notification: it is read at every wake-up.
            std::unique_lock<std::mutex> lock(mutex);
            while (!released && !task.IsQuit()) wake.wait_for(lock, std::chrono::milliseconds(5));
          }
          // Lowered before the file is written and the result returned, so `running` at 0 does not
          // mean that the tasks are over. Whoever needs that also waits for the task manager's
          // count to reach 0.
          --running;
          const std::string output = JsonGetString(task._params, "output", "");
          testing_support::WriteBytes(output, "text\r\n");
          msg->result["file"] = output;
          msg->result["text"] = "[]";
          // A job ended by a quit request still writes its file but reports failure; only one let
          // go by Release, with no quit asked for, succeeds.
          return !task.IsQuit();
        });
    ASSERT_TRUE(host.Open(1000, 640));
    center = dynamic_cast<CPageTaskCenter*>(host.pm.FindControl(L"page_task_center"));
    ASSERT_TRUE(center);
    // The page must start its jobs on the same task manager that TearDown polls, or the drain
    // there would look at the wrong count.
    center->GetRuntime().taskMgr = &jobs.Tasks();
    jobs.Route(5, [this](const std::shared_ptr<FFMpegFuncMsg>& msg) { center->OnTaskResult(msg); });
  }
  // The order matters: held jobs have to be released before the wait can succeed, and the route,
  // the window and the work function are used by jobs and results still under way, so they go only
  // after the wait. Release comes first even if the test called it already, which does no harm.
  void TearDown() override {
    Release();
    duitest::RunUntil(
        [this] { return !center->HasUnfinishedTask() && jobs.Tasks().GetTaskCount() == 0; }, 20000);
    jobs.Route(5, nullptr);
    host.DestroyWindow();
    FFMpegFuncTask::SetWorkFunction(22, nullptr);
  }

  // Everything in the parameters follows from n, so asking for the same n twice gives identical
  // parameters: Request(3) is 3.mp3 to 3.txt both times. The queue test uses this to ask again for
  // a file that is already waiting. Returns the row's key.
  int64_t Request(int n) {
    Json::Value params;
    params["ffmpegpath"] = plugIn.Path();
    params["input"] = "/media/" + std::to_string(n) + ".mp3";
    params["output"] = out.Utf8(std::to_string(n) + ".txt");
    return center->AddTaskItem("{}", 1, 22, JsonToString(params), "1");
  }
  // The flag is set under the mutex, so a worker cannot read it as false and then start waiting
  // after the notification has passed. It is never set back within a test, so jobs started after a
  // release run straight through.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    wake.notify_all();
  }
  CListUI* Rows() {
    return static_cast<CListUI*>(host.pm.FindSubControlByName(center, L"list_file"));
  }
  // A row without that label gives "?", which matches no expected text, so the comparison fails
  // with a readable value instead of a null pointer being used.
  std::wstring RowText(int index, const wchar_t* name) {
    CControlUI* label = host.pm.FindSubControlByName(Rows()->GetItemAt(index), name);
    return label ? std::wstring(label->GetText()) : L"?";
  }
  // The layout is brought up to date first, since the click is aimed at the control's place in the
  // window and rows added just before may have left that place stale.
  void Click(const wchar_t* name) {
    host.pm.UpdateLayout();
    duitest::ClickControl(host.GetHWND(), host.pm.FindSubControlByName(center, name));
  }

  // Declared first and therefore destroyed last. The mutex and the condition variable below are
  // gone before it, which is one more reason why no job may still be waiting when TearDown
  // returns.
  pagestest::JobRuntime jobs;
  pagestest::RecordingShell shell;
  media_test::PlugIn plugIn;
  TempFolder out;
  duitest::TestWindow host{kHostXml, CustomCtrlBuildCallback::Instance()};
  CPageTaskCenter* center = nullptr;
  std::atomic<int> running{0};
  std::mutex mutex;
  std::condition_variable wake;
  // Guarded by `mutex`; workers read it only while holding the lock.
  bool released = false;
};

// Held jobs of three kinds that, let go, write their file as the media jobs do: under a staging
// name, then under the name asked for, or the next free one when somebody took that meanwhile.
class NamedOutputTest : public HeldJobsTest {
 protected:
  static constexpr int kTypes[] = {6, 22, 26};

  // The base has to run first: it opens the window and installs its own function for type 22,
  // which the loop then replaces with the one that writes through a staging name.
  void SetUp() override {
    HeldJobsTest::SetUp();
    for (const int type : kTypes) {
      FFMpegFuncTask::SetWorkFunction(type, [this](FFMpegFuncTask& task, TaskContext*,
                                                   const std::shared_ptr<FFMpegFuncMsg>& msg) {
        ++running;
        {
          // Unlike the base fixture's job, this one does not look at the quit request, so Release
          // alone ends the wait.
          std::unique_lock<std::mutex> lock(mutex);
          while (!released) wake.wait_for(lock, std::chrono::milliseconds(5));
        }
        --running;
        OutputStaging staging(Utf8ToWide(JsonGetString(task._params, "output", "")));
        testing_support::WriteBytes(WideToUtf8(staging.Path()), "the job's file");
        if (!staging.Commit()) return false;
        TellOutput(msg->result, staging);
        // Asked for after Commit, because the final name is settled there: when the wanted name
        // has been taken meanwhile, this is the numbered one.
        msg->result["file"] = WideToUtf8(staging.Output());
        msg->result["duration"] = 3000;
        msg->result["wordcount"] = 4;
        return true;
      });
    }
  }
  // The base drains the workers first; only then are the functions they run taken away. Type 22 is
  // cleared twice, without effect the second time.
  void TearDown() override {
    HeldJobsTest::TearDown();
    for (const int type : kTypes) FFMpegFuncTask::SetWorkFunction(type, nullptr);
  }
  // Finds the row by key and not by position, since new rows go in at the top and shift the others
  // down.
  std::wstring Shown(int64_t key, bool tooltip = false) {
    CControlUI* label = host.pm.FindSubControlByName(center->FindRow(key), L"lbl_file_name");
    if (label == nullptr) return L"?";
    return tooltip ? std::wstring(label->GetToolTip().GetData()) : std::wstring(label->GetText());
  }
};

// A file put under a job's output name while the job runs stays, and the job's file takes the
// next free name: the row names that file, beside its size, as 播放 and 打开 open it.
TEST_F(NamedOutputTest, TheRowNamesTheFileTheJobWrote) {
  // The last case asks for a name that already ends in (2). Its next free name counts on to (3)
  // and does not become (2)(2).
  const struct {
    const char* kind;
    int funcType;
    int pageKind;
    const char* asked;
    const char* written;
  } cases[] = {
      {"视频转语音", 6, 2, "会议(mp4)_12月17日19时04分00秒.mp3",
       "会议(mp4)_12月17日19时04分00秒(2).mp3"},
      {"文字转语音", 26, 0, "你好_12月17日19时04分00秒.mp3", "你好_12月17日19时04分00秒(2).mp3"},
      {"录音转文字", 22, 1, "访谈(mp3)_12月17日19时04分00秒(2).txt",
       "访谈(mp3)_12月17日19时04分00秒(3).txt"},
  };
  std::vector<int64_t> keys;
  for (const auto& c : cases) {
    Json::Value params;
    params["ffmpegpath"] = plugIn.Path();
    params["input"] = "/media/" + std::string(c.kind);
    params["output"] = out.Utf8(c.asked);
    keys.push_back(center->AddTaskItem("{}", c.pageKind, c.funcType, JsonToString(params),
                                       std::to_string(c.pageKind)));
  }
  // All three jobs must be inside their wait before the rival files are written. The names were
  // free when asked for and are taken by the time each job commits, which is the situation under
  // test.
  ASSERT_TRUE(duitest::RunUntil([&] { return running.load() == 3; }));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Before the job has written anything, the row can only show the name asked for.
    EXPECT_EQ(Shown(keys[i]), Utf8ToWide(cases[i].asked)) << cases[i].kind;
    out.Write(cases[i].asked, "somebody's");
  }
  Release();
  ASSERT_TRUE(duitest::RunUntil([&] { return !center->HasUnfinishedTask(); }));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(cases[i].kind);
    const auto task = center->GetModel().GetTask(keys[i]);
    ASSERT_TRUE(task->IsFinished()) << task->_status;
    EXPECT_EQ(Shown(keys[i]), Utf8ToWide(cases[i].written));
    EXPECT_EQ(Shown(keys[i], true), Utf8ToWide(cases[i].written));
    EXPECT_EQ(testing_support::ReadBytes(out.path() / cases[i].written), "the job's file");
    EXPECT_EQ(testing_support::ReadBytes(out.path() / cases[i].asked), "somebody's");
    CControlUI* size = host.pm.FindSubControlByName(center->FindRow(keys[i]), L"lbl_file_size");
    // "the job's file" is 14 bytes and "somebody's" is 10, so this size also tells which of the
    // two files the row measured.
    EXPECT_EQ(std::wstring(size->GetText()), FormatFileSize(14));
  }
}

TEST_F(HeldJobsTest, FiveRunTheRestWaitAndTwoHundredQueueInOrder) {
  for (int i = 0; i < 200; ++i) ASSERT_GT(Request(i), 0);
  // The other 195 requests have to stay queued while five jobs are held; the two counts below add
  // up to the 200 rows.
  ASSERT_TRUE(duitest::RunUntil([&] { return running.load() == 5; }));
  EXPECT_EQ(center->GetModel().GetRunningCount(), 5);
  EXPECT_EQ(center->GetModel().GetWaitingCount(), 195);
  EXPECT_EQ(Rows()->GetCount(), 200);
  // New rows go on top, so the bottom row, 199, belongs to Request(0), which started first, and
  // row 0 to Request(199), which still waits.
  EXPECT_EQ(RowText(199, L"lbl_statu"), L"正在转换");
  EXPECT_EQ(RowText(0, L"lbl_statu"), L"待转换");
  EXPECT_TRUE(center->HasUnfinishedTask());
  // The same file asked for again while it waits: no second row, and it moves to the top.
  EXPECT_EQ(Request(150), center->GetModel().GetRows().front());
  EXPECT_EQ(Rows()->GetCount(), 200);
  Release();
  // The bound is longer than usual because 200 jobs pass through five at a time.
  ASSERT_TRUE(duitest::RunUntil([&] { return !center->HasUnfinishedTask(); }, 60000));
  for (int64_t key : center->GetModel().GetRows()) {
    EXPECT_TRUE(center->GetModel().GetTask(key)->IsFinished());
  }
  // One start per row: the repeated Request(150) moved its row but did not lead to a second job.
  EXPECT_EQ(jobs.starts, 200);
}

TEST_F(HeldJobsTest, LogoutCancelsWaitingAndRunningTasks) {
  for (int i = 0; i < 7; ++i) Request(i);
  ASSERT_TRUE(duitest::RunUntil([&] { return running.load() == 5; }));
  // Five of the seven tasks are running and two wait. All seven rows have to read as failed right
  // after this call, before any worker has had time to answer.
  center->OnUserLogout();
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(RowText(i, L"lbl_statu"), L"转换失败") << i;
    EXPECT_EQ(center->GetModel().GetTask(center->GetModel().GetRows()[i])->_errorText,
              L"账号退出任务自动取消！");
  }
  // The workers see their quit request and end; their results change nothing.
  ASSERT_TRUE(duitest::RunUntil([&] { return running.load() == 0; }));
  // Waited for separately because a job lowers `running` before it returns; only an empty task
  // manager shows that the late results have been dealt with.
  ASSERT_TRUE(duitest::RunUntil([&] { return jobs.Tasks().GetTaskCount() == 0; }));
  EXPECT_FALSE(center->HasUnfinishedTask());
  // The two waiting tasks were cancelled in the queue, so the five slots that came free started
  // nothing.
  EXPECT_EQ(jobs.starts, 5);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(RowText(i, L"lbl_statu"), L"转换失败") << i;
}

TEST_F(HeldJobsTest, RefusedStartsAndAFilterThatHidesEverything) {
  jobs.refuse = true;
  // A refused start still leaves a row, which carries the error; the key stays valid and is used
  // again at the end.
  const int64_t refused = Request(1);
  EXPECT_EQ(center->GetModel().GetTask(refused)->_errorText, L"开启任务失败！");
  jobs.refuse = false;
  Click(L"opt_video_dubbing");
  // Request adds rows of page kind 1, so a filter of 4 hides each of them.
  EXPECT_EQ(center->GetSelectedTypeFilter(), 4);
  EXPECT_FALSE(Rows()->GetItemAt(0)->IsVisible());
  const int64_t hidden = Request(2);
  // A row hidden by the filter is still inserted at the top, so that it stands in its right place
  // once the filter is lifted.
  EXPECT_EQ(Rows()->GetItemAt(0), center->FindRow(hidden));
  EXPECT_FALSE(center->FindRow(hidden)->IsVisible());
  Click(L"opt_all_type");
  EXPECT_TRUE(center->FindRow(hidden)->IsVisible());
  EXPECT_TRUE(center->FindRow(refused)->IsVisible());
}

TEST_F(HeldJobsTest, ClearingKeepsRunningRowsAndAsksFirst) {
  for (int i = 0; i < 6; ++i) Request(i);
  ASSERT_TRUE(duitest::RunUntil([&] { return running.load() == 5; }));
  // Answer 1 declines the question and leaves all six rows; answer 0 confirms it and removes only
  // the waiting one, leaving the five whose jobs run.
  shell.answer = 1;
  Click(L"btn_clear_list");
  EXPECT_EQ(shell.boxes.back(), L"确定要清空列表吗？清空后将无法恢复");
  EXPECT_EQ(Rows()->GetCount(), 6);
  shell.answer = 0;
  Click(L"btn_clear_list");
  EXPECT_EQ(Rows()->GetCount(), 5);
  EXPECT_EQ(center->GetModel().GetWaitingCount(), 0);
}

// The exit's question about running tasks stands while the user decides; the list's last task
// ending takes it away, and the exit goes on.
TEST_F(HeldJobsTest, TheExitsQuestionGoesWhenTheLastRunningTaskEnds) {
  Request(1);
  Request(2);
  ASSERT_TRUE(duitest::RunUntil([&] { return running.load() == 2; }));
  bool shown = false;
  // ConfirmExitWithTasks does not return while the question stands, so the test has to act from a
  // timer that fires inside that call.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (BaseWnd* pop : UIMgr::Instance().GetPopWnds()) {
      auto* box = dynamic_cast<CPopWndMsgBox*>(pop);
      // A box may be in the list before its window exists or is shown. The jobs are let go only
      // once the user could see the question.
      if (!box || !box->GetHWND() || !box->GetHWND()->isVisible()) continue;
      shown = true;
      // Stopped before the release so that this branch runs once; the reference captures stay
      // valid because the timer is a local of the same test.
      watch.stop();
      Release();
      // A question left standing is closed without an answer, so the test goes on and fails.
      QTimer::singleShot(60000, box->GetHWND(), [box] { box->ClosePopup(1); });
      return;
    }
  });
  watch.start(1);
  const bool goOn =
      UIMgr::Instance().ConfirmExitWithTasks([this] { return center->HasUnfinishedTask(); });
  // Proves that the question did come up; without it, a call that returned at once would pass the
  // two checks below whenever the jobs happened to be over.
  EXPECT_TRUE(shown);
  EXPECT_FALSE(center->HasUnfinishedTask()) << "the question went before the tasks ended";
  EXPECT_TRUE(goOn);
}

}  // namespace
