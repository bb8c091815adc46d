#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// Turns at an engine that works for a few requests at a time (one, unless it has more
// workers): a request waits in line for a free worker, in the order the requests came, and
// gives up when its deadline comes first instead of waiting on. (A timed mutex would do for one
// worker, but the thread checker cannot follow its timed lock.)
namespace standin {

class EngineGate {
 public:
  explicit EngineGate(int workers = 1) : _busy(workers < 1 ? 1 : workers, false) {}

  int Workers() const { return static_cast<int>(_busy.size()); }

  // Holds a worker while it lives, when it got one.
  class Turn {
   public:
    Turn(EngineGate& gate, std::chrono::steady_clock::time_point deadline) : _gate(gate) {
      std::unique_lock<std::mutex> lock(_gate._mutex);
      const std::uint64_t ticket = _gate._nextTicket++;
      const auto mine = [&] { return ticket == _gate._serving && _gate.FreeWorker() >= 0; };
      if (_gate._freed.wait_until(lock, deadline, mine)) {
        _worker = _gate.FreeWorker();
        _gate._busy[static_cast<std::size_t>(_worker)] = true;
      }
      // Served or given up, the ticket leaves the line: the next one may go.
      _gate.Leave(ticket);
    }
    ~Turn() {
      if (_worker < 0) return;
      {
        std::lock_guard<std::mutex> lock(_gate._mutex);
        _gate._busy[static_cast<std::size_t>(_worker)] = false;
      }
      _gate._freed.notify_all();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    bool Held() const { return _worker >= 0; }
    // Which worker it holds, from 0.
    int Worker() const { return _worker; }

   private:
    EngineGate& _gate;
    int _worker = -1;
  };

 private:
  int FreeWorker() const {
    for (std::size_t i = 0; i < _busy.size(); ++i)
      if (!_busy[i]) return static_cast<int>(i);
    return -1;
  }
  // Called with the lock held. A ticket that gave up while others stood before it is skipped
  // when the line reaches it.
  void Leave(std::uint64_t ticket) {
    _left.push_back(ticket);
    for (bool moved = true; moved;) {
      moved = false;
      for (auto it = _left.begin(); it != _left.end(); ++it) {
        if (*it == _serving) {
          ++_serving;
          _left.erase(it);
          moved = true;
          break;
        }
      }
    }
    _freed.notify_all();
  }

  std::mutex _mutex;
  std::condition_variable _freed;
  std::vector<bool> _busy;
  std::uint64_t _nextTicket = 0;
  std::uint64_t _serving = 0;
  std::vector<std::uint64_t> _left;
};

}  // namespace standin
