/*
 * Follows tasks through TaskMgr's table, from insertion to release, and checks what the caller
 * hears when a run ends. The parking tests hold a task inside Run on a thread of their own and
 * move a fake clock, so no real seconds pass. The runtime tests send scripted tasks through the
 * pool and drive the UI loop until the run-ended notice arrives. Two table tests at the end cover
 * the JSON member lookup and the mapping of service results to task errors.
 */
#include "logic/TaskMgr.h"

#include "LogicTestSupport.h"
#include "logic/JsonGetValue.h"
#include "platform/ManualResetEvent.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <chrono>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

namespace logic_test {
namespace {

using namespace std::chrono_literals;

// A task driven by hand on a thread of the test: it reports when Run started and returns only
// when released, so "still running" is a state the test holds, not a race.
class HeldTask : public BaseAsyncTask {
 public:
  void Run(TaskContext*) override {
    started.Set();
    // The limit keeps a test that fails before releasing the task from blocking its thread for
    // ever.
    release.WaitFor(60s);
  }
  platform::ManualResetEvent started;
  platform::ManualResetEvent release;
};

// Finish has to follow Start before this object goes away, because destroying a std::thread that
// is still joinable terminates the process.
struct HeldRun {
  std::shared_ptr<HeldTask> task = std::make_shared<HeldTask>();
  std::thread thread;

  void Start() {
    // The thread captures its own reference to the task. That reference is gone after the join,
    // which the expiry check of the first parking test relies on.
    thread = std::thread([task = task] {
      TaskContext context;
      context.owner = task.get();
      TaskMgr::RunTask(&context);
    });
    // Waiting here guarantees that the task is inside Run when Start returns, so a removal that
    // follows finds it running.
    ASSERT_TRUE(task->started.WaitFor(60s));
  }
  void Finish() {
    // Release comes before join; the other way round, the join would sit out the 60 seconds in
    // Run.
    task->release.Set();
    thread.join();
  }
};

class TaskMgrParking : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock reads _now on each call, so a test moves time just by changing that member.
    _tasks.SetClock([this] { return _now; });
    _tasks.Init(1);
  }
  void TearDown() override { _tasks.UnInit(); }

  LogCapture _log;
  TaskMgr _tasks;
  int64_t _now = 1'700'000'000;
};

TEST_F(TaskMgrParking, FinishedTaskStillInsideRunIsParkedAndReleasedSevenSecondsLater) {
  HeldRun held;
  held.Start();
  _tasks.InsertTask(5, held.task);
  // Removal hands the task back, asks it to quit and takes it out of the table at once, but parks
  // it because its Run hasn't returned.
  EXPECT_EQ(_tasks.RemoveTask(5), held.task);
  EXPECT_TRUE(held.task->quitRequested);
  EXPECT_EQ(_tasks.GetTaskCount(), 0u);
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 1u);

  // An unknown id changes nothing, not even the parked tasks.
  _now += 100;
  // The run is over and 100 seconds have passed, so the parked task could be released. It stays
  // because removing an unknown id does no sweep.
  held.Finish();
  EXPECT_EQ(_tasks.RemoveTask(99), nullptr);
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 1u);

  const std::weak_ptr<BaseAsyncTask> watch = held.task;
  // Without the test's own reference, only the parked entry can keep the task alive, so expiry
  // proves its release.
  held.task.reset();
  // 100 minus 94 leaves 6 seconds since parking; the step of 1 below makes 7, and the task is
  // released at exactly that age.
  _now -= 94;  // six seconds after parking: too early
  _tasks.InsertTask(6, std::make_shared<HeldTask>());
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 1u);
  _now += 1;
  // Removing a known id sweeps the parked tasks, as an insertion does. Task 6 never ran, so it
  // isn't parked itself and the count drops to 0.
  _tasks.RemoveTask(6);
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 0u);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(_log.Count(L"real remove task. "), 1);
}

TEST_F(TaskMgrParking, ParkedTaskThatStillRunsIsKept) {
  HeldRun held;
  held.Start();
  _tasks.InsertTask(5, held.task);
  _tasks.RemoveTask(5);
  // An hour is far beyond the seven seconds, so the run still in progress is the only thing that
  // keeps the task.
  _now += 3600;
  _tasks.InsertTask(6, std::make_shared<HeldTask>());
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 1u);
  // A clock that went back is no reason to release either.
  held.Finish();
  // The clock now stands 3600 seconds before the parking time. The run has ended, so the negative
  // age alone prevents the release.
  _now -= 7200;
  _tasks.InsertTask(7, std::make_shared<HeldTask>());
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 1u);
}

TEST_F(TaskMgrParking, NothingIsReleasedAfterUnInit) {
  HeldRun held;
  held.Start();
  _tasks.InsertTask(5, held.task);
  _tasks.RemoveTask(5);
  held.Finish();
  // Age and run state would both allow a release afterwards; UnInit is what stops the sweep.
  // TearDown calls UnInit again, so it has to bear a second call.
  _tasks.UnInit();
  _now += 60;
  _tasks.InsertTask(6, std::make_shared<HeldTask>());
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 1u);
}

TEST_F(TaskMgrParking, TaskThatHasReturnedIsDroppedAtOnce) {
  // This task never enters Run, so its running flag is clear on removal, the same as after a
  // return, and it needn't be parked.
  auto task = std::make_shared<HeldTask>();
  const std::weak_ptr<BaseAsyncTask> watch = task;
  _tasks.InsertTask(5, task);
  EXPECT_EQ(_tasks.GetTask(5), task);
  task.reset();
  _tasks.RemoveTask(5);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(_tasks.GetParkedTaskCount(), 0u);
  EXPECT_EQ(_tasks.GetTask(5), nullptr);
}

TEST_F(TaskMgrParking, InsertReplacesAnEarlierTaskOfTheSameId) {
  auto first = std::make_shared<HeldTask>();
  auto second = std::make_shared<HeldTask>();
  _tasks.InsertTask(5, first);
  _tasks.InsertTask(5, second);
  EXPECT_EQ(_tasks.GetTask(5), second);
  EXPECT_EQ(_tasks.GetTaskCount(), 1u);
}

// RunTask is called directly on the test's thread. The exception must not leave it, and the
// running flag must be cleared, since a task that looks as if it still runs would be parked on
// removal and kept.
TEST(TaskMgrRunTask, ExceptionFromRunIsReportedAndClearsRunning) {
  LogCapture log;
  struct Throwing : BaseAsyncTask {
    void Run(TaskContext*) override { throw std::runtime_error("disk gone"); }
  } task;
  TaskContext context;
  context.owner = &task;
  EXPECT_EQ(TaskMgr::RunTask(&context), -1);
  EXPECT_FALSE(task.running);
  EXPECT_EQ(log.Count(L"disk gone"), 1);
}

using TaskMgrRuntime = RuntimeFixture;

// Ids are the pool's serials: another pool task made in between (the statistics reporter's,
// say) leaves a gap.
TEST_F(TaskMgrRuntime, TaskIdIsThePoolTaskSerial) {
  _tasks.Init(2);
  // Creating a pool task is enough to use up a serial; it needn't be started.
  const int before = CreateBaseTask(nullptr, L"other", [](TaskContext*) {})->GetSerial();
  const int32_t first = _tasks.StartTask(L"first", MakeTask({}));
  CreateBaseTask(nullptr, L"other", [](TaskContext*) {});
  const int32_t second = _tasks.StartTask(L"second", MakeTask({}));
  EXPECT_EQ(first, before + 1);
  // The task made in between takes first + 1, which leaves first + 2 for this one.
  EXPECT_EQ(second, first + 2);
  EXPECT_EQ(_tasks.StartTask(L"none", nullptr), 0);
}

struct EndCase {
  const char* name;
  std::function<void(ScriptedTask&)> body;
  int finals;      // final messages the receiver gets
  bool succeeded;  // of the last final message
};

// However a run ends, the task leaves the table and its caller hears of it at most once.
TEST_F(TaskMgrRuntime, EveryWayARunEndsRemovesTheTask) {
  // A run that throws before its final message gets a failed one in its place, whatever type was
  // thrown. A run that returns silently gets none, and one that throws after its final message
  // keeps the successful result without a second message.
  const EndCase cases[] = {
      {"final message", [](ScriptedTask& t) { t.Post(true, 1); }, 1, true},
      {"progress then final", [](ScriptedTask& t) { t.Post(false, 1), t.Post(true, 2, false); }, 1,
       false},
      {"no message at all", [](ScriptedTask&) {}, 0, false},
      {"throws before its final",
       [](ScriptedTask& t) {
         t.Post(false, 1);
         throw std::runtime_error("broken reply");
       },
       1, false},
      {"throws something else", [](ScriptedTask&) { throw 42; }, 1, false},
      {"throws after its final",
       [](ScriptedTask& t) {
         t.Post(true, 1);
         throw std::runtime_error("closing failed");
       },
       1, true},
  };
  _tasks.Init(4);
  for (const EndCase& c : cases) {
    int finals = 0;
    bool succeeded = false;
    int32_t finalTaskId = 0;
    // The receiver is bound anew for each case because it writes to locals of this pass. Waiting
    // for the run to end keeps late messages from reaching locals that are gone.
    _messages.BindResult<TestMsg>(kTestMsgId, [&](const std::shared_ptr<TestMsg>& msg) {
      if (!msg->isTaskFinish) return;
      ++finals;
      succeeded = msg->isSuccess;
      finalTaskId = msg->taskId;
    });
    const int32_t id = _tasks.StartTask(L"case", MakeTask(c.body));
    // The run-ended notice comes after every message of the run.
    ASSERT_TRUE(WaitRunsEnded(1)) << c.name;
    EXPECT_EQ(_tasks.GetTaskCount(), 0u) << c.name;
    EXPECT_EQ(finals, c.finals) << c.name;
    EXPECT_EQ(succeeded, c.succeeded) << c.name;
    if (c.finals > 0) {
      EXPECT_EQ(finalTaskId, id) << c.name;
    }
  }
  EXPECT_EQ(_messages.PendingCount(), 0u);
}

// A pool that cannot start a worker never runs the task; the caller still gets a failed final
// message instead of waiting for ever.
TEST(TaskMgrDroppedTask, TaskNoWorkerTookGetsAFailedFinalMessage) {
  LogCapture log;
  MsgWindow window;
  // The launcher refuses every thread, so the pool has no worker to run the task.
  TaskMgr tasks([](std::function<void()>, std::thread&) { return false; });
  MsgMgr messages(window, tasks);
  tasks.SetMsgMgr(&messages);
  ASSERT_TRUE(messages.Init());
  tasks.Init(2);
  QEventLoop loop;
  std::shared_ptr<TestMsg> final;
  messages.BindResult<TestMsg>(kTestMsgId, [&](const std::shared_ptr<TestMsg>& msg) {
    final = msg;
    loop.quit();
  });
  bool ran = false;
  const int32_t id = tasks.StartTask(
      L"dropped", std::make_shared<ScriptedTask>(messages, [&](ScriptedTask&) { ran = true; }));
  // If no message comes, the timer ends the loop, and the check for a null result below fails
  // instead of the test hanging.
  QTimer::singleShot(60000, &loop, [&] { loop.quit(); });
  loop.exec();
  ASSERT_TRUE(final);
  EXPECT_EQ(final->taskId, id);
  EXPECT_TRUE(final->isResult);
  EXPECT_TRUE(final->isTaskFinish);
  EXPECT_FALSE(final->isSuccess);
  EXPECT_FALSE(ran);
  EXPECT_EQ(tasks.GetTaskCount(), 0u);
  tasks.UnInit();
  window.Destroy();
}

TEST(JsonGetValue, CopiesOnlyAMemberOfAnObject) {
  Json::Value object(Json::objectValue);
  object["data"]["n"] = 3;
  Json::Value array(Json::arrayValue);
  array.append(1);
  struct Case {
    const char* name;
    Json::Value from;
    bool found;
  } cases[] = {
      {"object with the member", object, true},
      {"object without it", Json::Value(Json::objectValue), false},
      {"array", array, false},
      {"number", Json::Value(7), false},
      {"text", Json::Value("data"), false},
      {"null", Json::Value(), false},
  };
  for (const Case& c : cases) {
    // The preset text shows that a failed lookup leaves the output as it was.
    Json::Value to("untouched");
    EXPECT_EQ(JsonGetValue("data", c.from, to), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(to["n"].asInt(), 3) << c.name;
    } else {
      EXPECT_EQ(to.asString(), "untouched") << c.name;
    }
  }
}

// Results 1 and 3 have codes of their own and 0 stays 0; the other values tried, a negative one
// included, become -1.
TEST(ServiceResultToTaskError, FixedMapping) {
  const std::map<int, int32_t> cases = {
      {0, 0}, {1, TASK_ERR_NETWORK}, {2, -1}, {3, TASK_ERR_DATA}, {4, -1}, {-5, -1}};
  for (const auto& [result, code] : cases) {
    EXPECT_EQ(ServiceResultToTaskError(result), code) << result;
  }
  // The table above uses the constants by name and would pass with other values, so the numbers
  // are pinned here.
  EXPECT_EQ(TASK_ERR_NETWORK, 33554432);
  EXPECT_EQ(TASK_ERR_DATA, 16777219);
}

}  // namespace
}  // namespace logic_test
