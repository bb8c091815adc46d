#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A piece of start-up work that is done once, whichever comes first: on a thread of its own
// when `Start` is called (once the main window stands), or on the thread of the first caller
// that needs its result before that. Callers that need it while another thread does it wait.
class COnceWork {
 public:
  enum class State { NotBegun, Running, Done, Closed };

  explicit COnceWork(std::function<void()> work);
  // Unless closed before: waits the exit bound for a work that still runs, then leaves it
  // running on its own.
  ~COnceWork();
  COnceWork(const COnceWork&) = delete;
  COnceWork& operator=(const COnceWork&) = delete;

  // Start and Close belong to one thread (the UI thread); Need may come from any.
  // Begins the work on a thread of its own (on this thread when no thread can be started);
  // false when it had begun already or was closed.
  bool Start();
  // True once the work is done: runs it here when it has not begun, waits at most `bound`
  // while another thread runs it. False when the bound passed first or it was closed unbegun.
  bool Need(std::chrono::milliseconds bound);
  // The end of the process: a work not begun never runs; one that runs is waited for at most
  // `bound`. False when it still runs after that; it is then left to end on its own.
  bool Close(std::chrono::milliseconds bound);
  State GetState() const;

  static constexpr std::chrono::milliseconds kExitBound{5000};

 private:
  // Shared with the thread, which may outlive this object when it is left behind at exit.
  struct Shared {
    std::function<void()> work;
    std::mutex lock;
    std::condition_variable changed;
    State state = State::NotBegun;
    // Takes the work when it has not begun; the caller then runs it.
    bool Take();
    void RunTaken();
  };

  std::shared_ptr<Shared> _shared;
  std::thread _thread;
  bool _closed = false;
};
