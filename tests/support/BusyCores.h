#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace testing_support {

// Cores kept busy while it lives, as a build beside the user keeps a machine: `perCore` spinning
// threads a core, and never longer than `bound`, so that a test that hangs does not keep the
// machine busy after it.
class BusyCores {
 public:
  explicit BusyCores(unsigned perCore = 1,
                     std::chrono::steady_clock::duration bound = std::chrono::minutes(10)) {
    const auto until = std::chrono::steady_clock::now() + bound;
    const unsigned count = perCore * std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
      _spinners.emplace_back([this, until] {
        volatile std::uint64_t spin = 0;
        while (!_stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
          for (int k = 0; k < 100000; ++k) spin = spin + 1;
        }
      });
    }
  }
  ~BusyCores() {
    _stop = true;
    for (std::thread& t : _spinners) t.join();
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::atomic<bool> _stop{false};
  std::vector<std::thread> _spinners;
};

}  // namespace testing_support
