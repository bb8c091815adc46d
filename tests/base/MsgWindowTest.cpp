/*
 * Exercises a message window whose handlers, registered by message number, run on the thread of
 * the Qt loop whichever thread posted. The fixture builds the application and then the window; a
 * typical test registers handlers, posts through the handle and runs the loop until a handler
 * quits it. Other tests call the window directly, with no loop, to see which numbers it
 * dispatches, which handler holds a number and what Destroy does with waiting posts. Results are
 * gathered in locals that the handlers capture by reference and are checked once the loop has
 * ended.
 */
#include "base/MsgWindow.h"

#include "platform/LocalMessageSocket.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps a broken window from hanging the suite: the loop is ended and the test fails.
constexpr int kHangGuardMs = 20000;

class MsgWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", _runtimeDir.str().c_str(), 1);
    // The application has to exist before Create: without one the handle comes back empty, as
    // MsgWindowWithoutLoop shows.
    _app = std::make_unique<QCoreApplication>(_argc, _argv);
    _window.Create(L"qvdxAudioMsgWnd", _handle);
    ASSERT_TRUE(_handle);
  }
  void TearDown() override {
    // Reverse of SetUp: the window goes while the application it was created under is still there.
    _window.Destroy();
    _app.reset();
  }

  // Runs the loop until `done` quits it or the guard fires; false on the guard.
  bool RunLoop() {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    // The lambda may hold timedOut by reference because guard dies on return and takes the
    // connection with it.
    QObject::connect(&guard, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::quit();
    });
    guard.start(kHangGuardMs);
    // Quitting has an effect only on a loop that is already running, so a test may post before
    // this call: its handlers run, and quit, inside exec.
    QCoreApplication::exec();
    return !timedOut;
  }

  // QCoreApplication keeps references to argc and argv, so they are members declared before _app
  // and outlive it.
  int _argc = 1;
  char _arg0[8] = "test";
  char* _argv[2] = {_arg0, nullptr};
  testing_support::TempFolder _runtimeDir;
  std::unique_ptr<QCoreApplication> _app;
  MsgWindow _window;
  MsgWindow::Handle _handle;
};

TEST_F(MsgWindowTest, WindowProcedureDispatchesUserAndCopyDataMessagesOnly) {
  struct Case {
    uint32_t message;
    // The lower bound is exclusive: 0x400 is dropped and 0x401 passes. 0x4A is let through
    // although it lies below that bound.
    bool dispatched;
  } cases[] = {{0x10, false}, {0x400, false}, {0x4A, true}, {0x401, true}, {0x1500, true}};
  std::vector<uint32_t> seen;
  for (const Case& c : cases) {
    // Even the numbers expected to be dropped get a handler, so their silence comes from the
    // window's filter and not from a missing registration.
    _window.RegisterHandler(c.message, [&](uint32_t m, uintptr_t, intptr_t) { seen.push_back(m); });
  }
  for (const Case& c : cases) {
    seen.clear();
    EXPECT_EQ(_window.WndProc(_handle.get(), c.message, 0, 0), 0) << c.message;
    EXPECT_EQ(seen.size(), c.dispatched ? 1u : 0u) << c.message;
  }
  // No handler: swallowed, still 0.
  EXPECT_EQ(_window.WndProc(_handle.get(), 0x2222, 1, 2), 0);
}

TEST_F(MsgWindowTest, SecondRegistrationReplacesTheFirst) {
  int first = 0;
  int second = 0;
  _window.RegisterHandler(0x1501, [&](uint32_t, uintptr_t, intptr_t) { ++first; });
  _window.RegisterHandler(0x1501, [&](uint32_t, uintptr_t, intptr_t) { ++second; });
  _window.Dispatch(0x1501, 0, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(MsgWindowTest, PostsFromManyThreadsArriveOnTheUiThreadOnceAndInOrder) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  // The value each poster should send next. If poster 3's message 2 came right after its 0,
  // next[3] would be 1 and the mismatch would set outOfOrder; a repeated message is caught the
  // same way. Order between different posters is not checked.
  std::vector<int> next(kThreads, 0);
  int handled = 0;
  bool wrongThread = false;
  bool outOfOrder = false;
  QThread* ui = QThread::currentThread();
  _window.RegisterHandler(0x2500, [&](uint32_t, uintptr_t w, intptr_t l) {
    wrongThread |= QThread::currentThread() != ui;
    outOfOrder |= next[w] != l;
    next[w] = static_cast<int>(l) + 1;
    if (++handled == kThreads * kPerThread) QCoreApplication::quit();
  });
  std::atomic<int> refused{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        if (!_handle->Post(0x2500, static_cast<uintptr_t>(t), i)) ++refused;
      }
    });
  }
  const bool finished = RunLoop();
  // Joined before the assertion, which returns from the test on failure: destroying a thread that
  // is still joinable would end the whole process.
  for (auto& p : posters) p.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(refused.load(), 0);
  EXPECT_EQ(handled, kThreads * kPerThread);
  EXPECT_FALSE(wrongThread);
  EXPECT_FALSE(outOfOrder);
}

// A modal window's loop inside a handler must go on receiving the messages behind it.
TEST_F(MsgWindowTest, NestedLoopInsideAHandlerKeepsReceiving) {
  bool secondInsideNested = false;
  bool inNested = false;
  QEventLoop* nested = nullptr;
  _window.RegisterHandler(0x1501, [&](uint32_t, uintptr_t, intptr_t) {
    QEventLoop loop;
    nested = &loop;
    inNested = true;
    // The inner loop needs a guard of its own. With the loop as context object, the timer cannot
    // fire into it after it is gone.
    QTimer::singleShot(kHangGuardMs, &loop, &QEventLoop::quit);
    loop.exec();
    inNested = false;
    QCoreApplication::quit();
  });
  _window.RegisterHandler(0x1502, [&](uint32_t, uintptr_t, intptr_t) {
    // If 0x1502 were held back until the first handler returned, inNested would be false again by
    // now.
    secondInsideNested = inNested;
    if (nested != nullptr) nested->quit();
  });
  ASSERT_TRUE(_handle->Post(0x1501, 0, 0));
  ASSERT_TRUE(_handle->Post(0x1502, 0, 0));
  ASSERT_TRUE(RunLoop());
  EXPECT_TRUE(secondInsideNested);
}

TEST_F(MsgWindowTest, AcceptedPostsAreHandledAtDestroyAndLaterPostsRefused) {
  std::vector<intptr_t> seen;
  _window.RegisterHandler(0x1503, [&](uint32_t, uintptr_t, intptr_t l) { seen.push_back(l); });
  for (intptr_t i = 0; i < 3; ++i) ASSERT_TRUE(_handle->Post(0x1503, 0, i));
  // No loop has run, so the three posts are still waiting and Destroy itself has to hand them over
  // before it returns.
  _window.Destroy();
  EXPECT_EQ(seen, (std::vector<intptr_t>{0, 1, 2}));
  EXPECT_FALSE(_handle->Post(0x1503, 0, 9));
  EXPECT_FALSE(_handle->PostCopyData(3, "x"));
  EXPECT_EQ(seen.size(), 3u);
}

// Other processes can post faster than the UI thread handles: what waits is bounded, the rest
// refused, and the window takes posts again once it has caught up.
TEST_F(MsgWindowTest, AFloodOfTextMessagesIsBoundedAndTheWindowRecovers) {
  constexpr std::size_t kMessageBytes = 1u << 20;
  constexpr std::size_t kRoom = MsgWindowTarget::kMaxQueuedBytes / kMessageBytes;
  std::size_t handled = 0;
  std::size_t accepted = 0;
  _window.RegisterHandler(MsgWindow::kCopyData, [&](uint32_t, uintptr_t, intptr_t) {
    // Posting is over before the loop starts, so accepted has its final value when this comparison
    // is made.
    if (++handled == accepted) QCoreApplication::quit();
  });
  bool refused = false;
  // The 8 extra tries end the loop even if the window refuses nothing; the check on refused then
  // fails.
  for (std::size_t i = 0; i < kRoom + 8 && !refused; ++i) {
    refused = !_handle->PostCopyData(3, std::string(kMessageBytes, 'x'));
    if (!refused) ++accepted;
  }
  EXPECT_TRUE(refused);
  EXPECT_LE(accepted, kRoom);
  // One message fewer than kRoom also passes, so the limit need not be filled to the last byte by
  // payload alone.
  EXPECT_GE(accepted, kRoom - 1);
  EXPECT_FALSE(_handle->PostCopyData(3, std::string(kMessageBytes, 'y')));
  ASSERT_TRUE(RunLoop());
  EXPECT_EQ(handled, accepted);
  EXPECT_TRUE(_handle->PostCopyData(3, std::string(kMessageBytes, 'z')));
}

TEST_F(MsgWindowTest, CopyDataKeepsTheExactBytes) {
  // The length is given because the text holds a zero byte: built from the pointer alone, the
  // string would stop after 9 of its 13 bytes.
  const std::string json("{\"url\":\"a\0b\"}", 13);
  std::string got;
  uintptr_t action = 0;
  uintptr_t wParam = 0;
  _window.RegisterHandler(MsgWindow::kCopyData, [&](uint32_t, uintptr_t w, intptr_t l) {
    const auto* data = reinterpret_cast<const CopyDataStruct*>(l);
    got.assign(static_cast<const char*>(data->lpData), data->cbData);
    action = data->dwData;
    wParam = w;
    QCoreApplication::quit();
  });
  ASSERT_TRUE(_handle->PostCopyData(3, json));
  ASSERT_TRUE(RunLoop());
  EXPECT_EQ(got, json);
  EXPECT_EQ(action, 3u);
  EXPECT_EQ(wParam, 3u);
}

// Another process finds the window by its class name; here the same process plays the sender.
TEST_F(MsgWindowTest, MessagesFromTheClassNameSocketReachTheHandlers) {
  const std::string bytes("\0\x01text\xff", 7);
  uint32_t activation = 0;
  std::string copied;
  // This handler does not quit the loop; the copy-data one does. The activation is therefore seen
  // only if the message sent first is also handled first.
  _window.RegisterHandler(0x1500, [&](uint32_t m, uintptr_t, intptr_t) { activation = m; });
  _window.RegisterHandler(MsgWindow::kCopyData, [&](uint32_t, uintptr_t, intptr_t l) {
    const auto* data = reinterpret_cast<const CopyDataStruct*>(l);
    copied.assign(static_cast<const char*>(data->lpData), data->cbData);
    QCoreApplication::quit();
  });
  ASSERT_TRUE(platform::PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}}));
  ASSERT_TRUE(platform::PostLocalMessage(L"qvdxAudioMsgWnd", {MsgWindow::kCopyData, 3, 0, bytes}));
  ASSERT_TRUE(RunLoop());
  EXPECT_EQ(activation, 0x1500u);
  EXPECT_EQ(copied, bytes);
}

TEST(MsgWindowWithoutLoop, CreateGivesNoWindow) {
  // Outside the fixture, so no QCoreApplication has been made for this window.
  MsgWindow window;
  MsgWindow::Handle handle;
  window.Create(L"qvdxNoLoop", handle);
  EXPECT_FALSE(handle);
}

}  // namespace
