/*
 * Drives the reporter's main window through a real Qt event loop and checks what each way of
 * closing it sets off. The window calls an actions interface, replaced here by a fake that counts
 * calls and can hold the upload back. A click starts the upload on a worker thread, and when it
 * finishes the window restarts the client if OK was clicked, then ends the loop with code 1.
 * Closing from the system ends it with 0 and sends nothing. The skin paths are static and must be
 * set before a frame is created.
 */
#include "reporter/MainFrame.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "duilib/TestWindow.h"
#include "duilib/UIManager.h"

namespace {

using namespace DuiLib;

// Records what the window sets off; the upload waits until the test lets it finish.
class FakeActions : public IReporterActions {
 public:
  // Runs on the window's worker thread. The thread id and the count are stored before the wait, so
  // a held upload already counts as started. With the flag at its default of true the wait returns
  // at once.
  bool UploadCrashReport() override {
    uploadThread = std::this_thread::get_id();
    ++uploads;
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [this] { return release; });
    return uploadResult;
  }
  void RestartClient() override { ++restarts; }
  void ReportCrash() override { ++reports; }

  // The flag changes under the mutex, so the worker cannot check it, miss the notification and
  // then sleep on.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    released.notify_all();
  }

  // Atomic because the worker raises it while the test's thread may be using it.
  std::atomic<int> uploads{0};
  std::thread::id uploadThread;
  int restarts = 0;
  int reports = 0;
  bool uploadResult = true;
  std::mutex mutex;
  std::condition_variable released;
  bool release = true;
};

class MainFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CPaintManagerUI::SetResourcePath(QV_SKIN_DIR);
    CPaintManagerUI::SetResourceZipBaseDepth(L"Bravek");
    CPaintManagerUI::SetXmlTextPath(L"_global_text_skin.xml");
  }
  // The callback is static and one test installs its own, so it is cleared before each test to
  // keep the bracketed texts out of the others.
  void SetUp() override { CPaintManagerUI::SetReplaceProductNameCallback(nullptr); }

  // Runs the application loop as the program does, with the step queued first; the loop's
  // exit code, or -1 when nothing ended it.
  static int RunProgramLoop(const std::function<void()>& step) {
    // The step is only queued here and runs once exec() has started, so an exit it causes reaches
    // a running loop.
    QTimer::singleShot(0, step);
    QTimer guard;
    guard.setSingleShot(true);
    // If nothing ends the loop within 10 seconds, the test fails on the code -1 instead of
    // hanging. The window's own codes are 0 and 1.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(10000);
    return QApplication::exec();
  }

  CControlUI* Find(CMainFrame& frame, const wchar_t* name) {
    return frame.GetPaintManager().FindControl(name);
  }

  FakeActions actions;
};

TEST_F(MainFrameTest, TheWindowIsBuiltFromTheReportersSkin) {
  // The brackets mark text that went through the callback, so the window text and the title label
  // can both be seen to use it.
  CPaintManagerUI::SetReplaceProductNameCallback(
      [](const CDuiString& t) { return CDuiString(L"[" + t + L"]"); });
  CMainFrame frame(actions);
  ASSERT_TRUE(frame.CreateFrame());
  EXPECT_EQ(std::wstring(frame.GetWindowClassName()), L"BravekMainFrame");
  EXPECT_EQ(frame.GetWindowText(), L"[Qovi文字转语音错误上报程序]");
  EXPECT_TRUE(frame.IsWindowVisible());
  const RECT rc = frame.GetWindowRect();
  EXPECT_EQ(rc.right - rc.left, CMainFrame::kWidth);
  EXPECT_EQ(rc.bottom - rc.top, CMainFrame::kHeight);
  // The crash is reported by creating the window; no event loop has run yet.
  EXPECT_EQ(actions.reports, 1);
  // Controls need their positions before the hit tests below can use them; the click tests lay out
  // first for the same reason.
  frame.GetPaintManager().UpdateLayout();
  CControlUI* title = Find(frame, L"lbl_title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(std::wstring(title->GetText()), L"[Qovi文字转语音错误上报程序]");
  ASSERT_NE(Find(frame, L"btn_ok"), nullptr);
  ASSERT_NE(Find(frame, L"btn_close"), nullptr);

  // The caption drags the window; its button does not.
  const auto hitAt = [&](CControlUI* c) {
    const RECT& r = c->GetPos();
    const QPoint global =
        frame.GetHWND()->mapToGlobal(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    // WM_NCHITTEST takes screen coordinates, so the control's centre is mapped from the window
    // first. A control from 10 to 30 is probed at 20.
    return frame.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y()));
  };
  EXPECT_EQ(hitAt(title), HTCAPTION);
  EXPECT_EQ(hitAt(Find(frame, L"btn_close")), HTCLIENT);
  EXPECT_EQ(hitAt(Find(frame, L"btn_ok")), HTCLIENT);
}

TEST_F(MainFrameTest, OkSendsOnAWorkerThenRestartsAndEnds) {
  CMainFrame frame(actions);
  ASSERT_TRUE(frame.CreateFrame());
  frame.GetPaintManager().UpdateLayout();
  const int code =
      RunProgramLoop([&] { duitest::ClickControl(frame.GetHWND(), Find(frame, L"btn_ok")); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(actions.uploads, 1);
  // The upload must not run on this thread, which is the one running the event loop.
  EXPECT_NE(actions.uploadThread, std::this_thread::get_id());
  EXPECT_EQ(actions.restarts, 1);
  EXPECT_FALSE(frame.IsBusy());
}

TEST_F(MainFrameTest, CloseButtonSendsWithoutRestartingAndAFailedUploadStillRestartsOnOk) {
  CMainFrame frame(actions);
  ASSERT_TRUE(frame.CreateFrame());
  frame.GetPaintManager().UpdateLayout();
  const int code =
      RunProgramLoop([&] { duitest::ClickControl(frame.GetHWND(), Find(frame, L"btn_close")); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(actions.uploads, 1);
  EXPECT_EQ(actions.restarts, 0);

  // A second fake starts with its counts at zero, so the single restart expected below belongs to
  // the failed upload alone.
  FakeActions failing;
  failing.uploadResult = false;
  CMainFrame second(failing);
  ASSERT_TRUE(second.CreateFrame());
  second.GetPaintManager().UpdateLayout();
  EXPECT_EQ(
      RunProgramLoop([&] { duitest::ClickControl(second.GetHWND(), Find(second, L"btn_ok")); }), 1);
  EXPECT_EQ(failing.restarts, 1);
}

TEST_F(MainFrameTest, ClosingFromTheSystemSendsNothing) {
  CMainFrame frame(actions);
  ASSERT_TRUE(frame.CreateFrame());
  // What the window manager's close (Alt+F4, the system menu) delivers.
  const int code = RunProgramLoop([&] { frame.GetHWND()->close(); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(actions.uploads, 0);
  EXPECT_EQ(actions.restarts, 0);
}

TEST_F(MainFrameTest, ClicksWhileSendingAreIgnored) {
  // Must be set before the click, or the upload could finish before the checks in the step are
  // made.
  actions.release = false;
  CMainFrame frame(actions);
  ASSERT_TRUE(frame.CreateFrame());
  frame.GetPaintManager().UpdateLayout();
  const int code = RunProgramLoop([&] {
    duitest::ClickControl(frame.GetHWND(), Find(frame, L"btn_ok"));
    EXPECT_TRUE(frame.IsBusy());
    EXPECT_FALSE(frame.IsWindowVisible());
    // The window is hidden by now, so the clicks are handed straight to Notify instead of going
    // through the mouse.
    for (const wchar_t* name : {L"btn_ok", L"btn_close"}) {
      TNotifyUI click;
      click.sType = L"click";
      click.pSender = Find(frame, name);
      frame.Notify(click);
    }
    // Without this the worker would stay blocked and the loop would end only through the guard.
    // The single upload and restart then show that neither extra click counted, not even the one
    // on close.
    actions.Release();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(actions.uploads, 1);
  EXPECT_EQ(actions.restarts, 1);
}

}  // namespace
