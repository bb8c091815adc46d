#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// One engine's turn: the engine works for one request at a time, and a request that cannot have
// its turn by its deadline gives up instead of waiting on. (A timed mutex would do, but the
// thread checker cannot follow its timed lock.)
namespace standin {

class EngineGate {
 public:
  // Holds the turn while it lives, when it got it.
  class Turn {
   public:
    Turn(EngineGate& gate, std::chrono::steady_clock::time_point deadline) : _gate(gate) {
      std::unique_lock<std::mutex> lock(_gate._mutex);
      _held = _gate._freed.wait_until(lock, deadline, [this] { return !_gate._busy; });
      if (_held) _gate._busy = true;
    }
    ~Turn() {
      if (!_held) return;
      {
        std::lock_guard<std::mutex> lock(_gate._mutex);
        _gate._busy = false;
      }
      _gate._freed.notify_one();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    bool Held() const { return _held; }

   private:
    EngineGate& _gate;
    bool _held = false;
  };

 private:
  std::mutex _mutex;
  std::condition_variable _freed;
  bool _busy = false;
};

}  // namespace standin
