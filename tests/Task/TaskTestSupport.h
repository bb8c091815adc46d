#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "logic/BaseAsyncTask.h"
#include "net/HttpGlobal.h"

namespace task_test {

// Every message a task posts, in order; tasks post from their own threads.
template <class Msg>
struct Recorder {
  std::mutex mutex;
  std::vector<std::shared_ptr<Msg>> messages;

  std::function<void(const std::shared_ptr<Msg>&)> Poster() {
    return [this](const std::shared_ptr<Msg>& msg) {
      std::lock_guard<std::mutex> guard(mutex);
      messages.push_back(msg);
    };
  }
  std::vector<std::shared_ptr<Msg>> All() {
    std::lock_guard<std::mutex> guard(mutex);
    return messages;
  }
};

// Runs the task as the task manager would (running set around Run) on a thread of its own, so
// a test can act while it runs; Wait gives up after a bound instead of hanging the suite.
class TaskRun {
 public:
  explicit TaskRun(BaseAsyncTask& task) : _task(task) {
    _task.running = true;
    _done = std::async(std::launch::async, [this] {
      TaskContext context;
      _task.Run(&context);
      _task.running = false;
    });
  }
  ~TaskRun() {
    if (_done.valid()) _done.wait();
  }
  bool Wait(std::chrono::seconds bound = std::chrono::seconds(30)) {
    return _done.wait_for(bound) == std::future_status::ready;
  }

 private:
  BaseAsyncTask& _task;
  std::future<void> _done;
};

class HttpTaskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }
};

}  // namespace task_test
