/*
 * Checks how the message manager stores posted records, hands them to receivers on the UI loop and
 * treats them after SetQuit. A typical test binds a receiver, posts, and calls Flush, whose marker
 * queues behind the earlier posts, so results can be compared once it returns. Receivers write to
 * plain locals because they run inside that loop, on the test's own thread. Some tests call
 * StoreMsg, TakeMsg, OnResultMsg or OnMsgCopyData directly and so need no loop. The last one
 * builds its own managers and leaves out Init.
 */
#include "logic/MsgMgr.h"

#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace logic_test {
namespace {

using MsgMgrTest = RuntimeFixture;

// One flag sets both isResult and isTaskFinish, so a final record here ends its task. The default
// id of -1 matches no task inserted by these tests, so such a record leaves the task table alone.
std::shared_ptr<TestMsg> Msg(int payload, bool final = false, int32_t taskId = -1) {
  auto msg = std::make_shared<TestMsg>();
  msg->payload = payload;
  msg->taskId = taskId;
  msg->isResult = final;
  msg->isTaskFinish = final;
  return msg;
}

// SetUp has already called Init, so the call here is the second one. A second registration that
// delivered twice would raise the counter to 2.
TEST_F(MsgMgrTest, InitTwiceKeepsOneWindowAndAnswersTrue) {
  EXPECT_TRUE(_messages.Init());
  EXPECT_EQ(_messages.GetWndClassName(), L"qvdxAudioMsgWnd");
  int delivered = 0;
  _messages.BindResult<TestMsg>(kTestMsgId, [&](const std::shared_ptr<TestMsg>&) { ++delivered; });
  _messages.PostMsg(kTestMsgId, Msg(1));
  ASSERT_TRUE(Flush());
  EXPECT_EQ(delivered, 1);
}

// Workers post at once: every record gets its own key and reaches its receiver exactly once.
TEST_F(MsgMgrTest, ConcurrentPostsEachReachTheirReceiverOnce) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;
  // A multiset keeps repeated payloads, so a double delivery shows up as a count of 2 instead of
  // vanishing.
  std::multiset<int> seen;
  _messages.BindResult<TestMsg>(
      kTestMsgId, [&](const std::shared_ptr<TestMsg>& m) { seen.insert(m->payload); });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // The ranges don't overlap: thread 2 posts 1000 to 1499, and the four together cover 0 to
      // 1999 once.
      for (int i = 0; i < kPerThread; ++i) _messages.PostMsg(kTestMsgId, Msg(t * kPerThread + i));
    });
  }
  // Joining first puts every post in the queue ahead of Flush's marker.
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(Flush());
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (int i = 0; i < kThreads * kPerThread; ++i) EXPECT_EQ(seen.count(i), 1u) << i;
  EXPECT_EQ(_messages.PendingCount(), 0u);
}

TEST_F(MsgMgrTest, KeysAreUniqueAndIncreasing) {
  // StoreMsg only fills the table and posts nothing, so the keys can be compared without running
  // the loop.
  const int32_t first = _messages.StoreMsg(Msg(1));
  const int32_t second = _messages.StoreMsg(Msg(2));
  EXPECT_LT(first, second);
  // Taking the later key first shows that lookup goes by key and not by age. A take also removes
  // the record, so repeating it gives null.
  EXPECT_EQ(std::static_pointer_cast<TestMsg>(_messages.TakeMsg(second))->payload, 2);
  EXPECT_EQ(_messages.TakeMsg(second), nullptr);
  EXPECT_NE(_messages.TakeMsg(first), nullptr);
}

TEST_F(MsgMgrTest, OnlyTheFinalMessageRemovesItsTask) {
  auto task = MakeTask({});
  // The task is only placed in the table and never run; removal depends on the messages alone.
  _tasks.InsertTask(42, task);
  int delivered = 0;
  _messages.BindResult<TestMsg>(kTestMsgId, [&](const std::shared_ptr<TestMsg>&) { ++delivered; });
  _messages.PostMsg(kTestMsgId, Msg(1, false, 42));
  ASSERT_TRUE(Flush());
  EXPECT_EQ(_tasks.GetTask(42), task);
  _messages.PostMsg(kTestMsgId, Msg(2, true, 42));
  // A second final message still reaches its receiver; there is nothing left to remove.
  _messages.PostMsg(kTestMsgId, Msg(3, true, 42));
  ASSERT_TRUE(Flush());
  EXPECT_EQ(_tasks.GetTask(42), nullptr);
  EXPECT_EQ(delivered, 3);
  // Both final messages write this line, though only the first found a task to remove. The begin
  // and end lines come from all three messages.
  EXPECT_EQ(_log.Count(L"HANDLE_MSG_TEMPLATE.isTaskFinish is true"), 2);
  EXPECT_EQ(_log.Count(L"begin OnMsgDownloadFile."), 3);
  EXPECT_EQ(_log.Count(L"end OnMsgDownloadFile."), 3);
}

TEST_F(MsgMgrTest, MessagesOfOneTaskArriveInPostingOrder) {
  std::vector<int> order;
  _messages.BindResult<TestMsg>(
      kTestMsgId, [&](const std::shared_ptr<TestMsg>& m) { order.push_back(m->payload); });
  // A single posting thread makes the expected order definite; posts from several threads would
  // have no fixed order between them.
  std::thread worker([this] {
    for (int i = 0; i < 300; ++i) _messages.PostMsg(kTestMsgId, Msg(i));
  });
  worker.join();
  ASSERT_TRUE(Flush());
  ASSERT_EQ(order.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(MsgMgrTest, UnknownKeyIsLoggedAndIgnored) {
  // No record was stored under this key, so the lookup gives null and handling stops there.
  _messages.OnResultMsg(kTestMsgId, 987654);
  EXPECT_EQ(_log.Count(L"end HANDLE_MSG_TEMPLATE.baseMsg is null"), 1);
  // An id outside the result table has no handler at all.
  _messages.OnResultMsg(0x250E, 1);
  // The single begin line belongs to the first call, which logs before it looks up the key. The
  // second call adds none.
  EXPECT_EQ(_log.Count(L"begin"), 1);
}

TEST_F(MsgMgrTest, StatusAndMediaResultsWriteNoBeginAndEndLines) {
  for (uint32_t id : {MSG_CHECK_USER_STATU, MSG_FFMPEG_FUNC}) {
    _messages.PostMsg(id, Msg(1));
  }
  // This result serves as the contrast: it does write its begin line, so the zero counts below
  // aren't due to a silent log.
  _messages.PostMsg(MSG_CHECK_UPDATE, Msg(1));
  ASSERT_TRUE(Flush());
  EXPECT_EQ(_log.Count(L"OnMsgCheckUserStatu"), 0);
  EXPECT_EQ(_log.Count(L"OnMsgFFMpegFunc"), 0);
  EXPECT_EQ(_log.Count(L"begin OnMsgCheckUpdate."), 1);
  // No receiver is bound for these ids, yet their records are still taken out of the table.
  EXPECT_EQ(_messages.PendingCount(), 0u);
}

// Once quitting, results and browser messages stay undelivered; the menus still work.
TEST_F(MsgMgrTest, QuittingDropsResultsButNotMenus) {
  int results = 0;
  std::vector<uintptr_t> params;
  std::string copied = "untouched";
  _messages.BindResult<TestMsg>(kTestMsgId, [&](const std::shared_ptr<TestMsg>&) { ++results; });
  _messages.SetCopyDataHandler([&](uintptr_t, const std::string& data) { copied = data; });
  for (uint32_t id : {MSG_ACTIVATE_MAIN_WND, MSG_MAINWND_POP_MENU, MSG_TRAY_POP_MENU}) {
    // Adding the id to the parameter lets one number show which handler ran and what it was given.
    _messages.SetParamHandler(id, [&params, id](uintptr_t w) { params.push_back(id + w); });
  }
  _messages.SetQuit();
  _messages.PostMsg(kTestMsgId, Msg(1));
  EXPECT_TRUE(_messages.PostParamMsg(MSG_ACTIVATE_MAIN_WND, 0));
  EXPECT_TRUE(_messages.PostParamMsg(MSG_MAINWND_POP_MENU, 2));
  EXPECT_TRUE(_messages.PostParamMsg(MSG_TRAY_POP_MENU, 3));
  CopyDataStruct data{3, 2, "ab"};
  _messages.OnMsgCopyData(3, reinterpret_cast<intptr_t>(&data));
  // Flush's marker is itself a parameter message, so it must still be delivered while quitting, or
  // this wait would last until the guard fires.
  ASSERT_TRUE(Flush());
  EXPECT_EQ(results, 0);
  // The quit check comes before the record is taken, so the undelivered result stays in the table.
  EXPECT_EQ(_messages.PendingCount(), 1u);
  EXPECT_EQ(copied, "untouched");
  // The activation request is missing here although its post returned true: it was queued, but its
  // handler isn't called after SetQuit.
  EXPECT_EQ(params, (std::vector<uintptr_t>{MSG_MAINWND_POP_MENU + 2, MSG_TRAY_POP_MENU + 3}));
  EXPECT_EQ(_log.Count(L"begin OnMsgDownloadFile."), 1);
  EXPECT_EQ(_log.Count(L"end HANDLE_MSG_TEMPLATE._isQuit is true"), 1);
  EXPECT_EQ(_log.Count(L"begin OnMsgTrayPopMenu."), 1);
  EXPECT_EQ(_log.Count(L"end OnMsgMainWndPopMenu."), 1);
}

// The size decides the length, not a terminator: the four bytes of "embedded zero" arrive whole. A
// null pointer gives empty text even with a size of 5.
TEST_F(MsgMgrTest, CopyDataKeepsItsExactBytes) {
  struct Case {
    const char* name;
    const void* bytes;
    uint32_t size;
    bool nullRecord;
    std::string expected;
  } cases[] = {
      {"null data", nullptr, 5, false, ""},
      {"null record", nullptr, 0, true, ""},
      {"embedded zero", "a\0b\0", 4, false, std::string("a\0b\0", 4)},
      {"json", "{\"url\":\"x\"}", 11, false, "{\"url\":\"x\"}"},
  };
  for (const Case& c : cases) {
    uintptr_t action = 0;
    // The preset text tells a handler that was never called from one that received empty data.
    std::string got = "unset";
    _messages.SetCopyDataHandler([&](uintptr_t a, const std::string& d) {
      action = a;
      got = d;
    });
    CopyDataStruct data{3, c.size, c.bytes};
    // The action comes from the first argument, which is why 3 arrives even when the record is
    // null.
    _messages.OnMsgCopyData(3, c.nullRecord ? 0 : reinterpret_cast<intptr_t>(&data));
    EXPECT_EQ(action, 3u) << c.name;
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(MsgMgrTest, ActivationRequestReachesItsReceiver) {
  int activated = 0;
  _messages.SetParamHandler(MSG_ACTIVATE_MAIN_WND, [&](uintptr_t) { ++activated; });
  EXPECT_TRUE(_messages.PostParamMsg(MSG_ACTIVATE_MAIN_WND, 0));
  ASSERT_TRUE(Flush());
  EXPECT_EQ(activated, 1);
}

// Before Init there is no window: a post goes nowhere and its record waits in the table.
TEST(MsgMgrWithoutWindow, PostsGoNowhere) {
  LogCapture log;
  MsgWindow window;
  TaskMgr tasks;
  MsgMgr messages(window, tasks);
  messages.PostMsg(kTestMsgId, Msg(1));
  // A parameter message reports the failed post through its return value and stores no record, so
  // the one pending record is the result posted above.
  EXPECT_FALSE(messages.PostParamMsg(MSG_TRAY_POP_MENU, 1));
  EXPECT_EQ(messages.PendingCount(), 1u);
}

}  // namespace
}  // namespace logic_test
