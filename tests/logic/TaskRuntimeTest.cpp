#include "LogicTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <thread>

namespace logic_test {
namespace {

using TaskRuntime = RuntimeFixture;

struct TaskTrace {
  int progress = 0;
  int finals = 0;
  bool outOfOrder = false;
  bool offUiThread = false;
};

// Ten thousand tasks on the pool, each posting progress and then its result, some of them
// dying half-way: every task's final message reaches the UI thread exactly once, after its
// progress, and every task leaves the table.
TEST_F(TaskRuntime, TenThousandTasksEachDeliverOneFinalMessageOnTheUiThread) {
  constexpr int kTotal = 10000;
  // Pages start a handful of tasks at a time; a sliding window keeps the pool at that scale.
  constexpr int kInFlight = 64;
  _tasks.Init(20);
  const std::thread::id uiThread = std::this_thread::get_id();
  std::map<int32_t, TaskTrace> traces;
  int started = 0;
  int finished = 0;
  int failed = 0;

  const auto startOne = [&] {
    const int n = started++;
    const bool dies = n % 10 == 7;
    auto task = MakeTask([dies](ScriptedTask& t) {
      t.Post(false, 1);
      if (dies) throw std::runtime_error("worker lost its input");
      t.Post(false, 2);
      t.Post(true, 3);
    });
    traces[_tasks.StartTask(L"FFMpeg", task)];
  };
  _messages.BindResult<TestMsg>(kTestMsgId, [&](const std::shared_ptr<TestMsg>& msg) {
    TaskTrace& trace = traces[msg->taskId];
    if (std::this_thread::get_id() != uiThread) trace.offUiThread = true;
    if (!msg->isTaskFinish) {
      if (trace.finals != 0 || msg->payload != trace.progress + 1) trace.outOfOrder = true;
      trace.progress = msg->payload;
      return;
    }
    ++trace.finals;
    if (!msg->isSuccess) ++failed;
    if (++finished == kTotal) Done();
    if (started < kTotal) startOne();
  });
  for (int i = 0; i < kInFlight; ++i) startOne();
  ASSERT_TRUE(RunLoop());
  ASSERT_TRUE(WaitRunsEnded(kTotal));

  EXPECT_EQ(traces.size(), static_cast<std::size_t>(kTotal));
  for (const auto& [id, trace] : traces) {
    EXPECT_EQ(trace.finals, 1) << id;
    EXPECT_FALSE(trace.outOfOrder) << id;
    EXPECT_FALSE(trace.offUiThread) << id;
  }
  EXPECT_EQ(failed, kTotal / 10);
  EXPECT_EQ(_tasks.GetTaskCount(), 0u);
  EXPECT_EQ(_messages.PendingCount(), 0u);
}

}  // namespace
}  // namespace logic_test
