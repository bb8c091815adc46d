#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace testing_support {

// Entries as (thread, index) in the order they were found: each thread's must come in the order
// the thread made them, none twice.
inline void ExpectEachThreadsOrder(const std::vector<std::pair<int, int>>& entries, int threads) {
  std::vector<int> last(static_cast<std::size_t>(threads), -1);
  for (const auto& [thread, index] : entries) {
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, threads);
    ASSERT_GT(index, last[static_cast<std::size_t>(thread)])
        << "thread " << thread << " out of order or repeated";
    last[static_cast<std::size_t>(thread)] = index;
  }
}

}  // namespace testing_support
