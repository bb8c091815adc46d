#include "base/LogEntryQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Joined(const LogEntryQueue& queue) { return std::string(queue.Range(0, queue.size())); }

TEST(LogEntryQueueTest, DroppingKeepsTheNewestEntriesAcrossCompaction) {
  struct Case {
    int pushed;
    int dropped;
  };
  // 200 of 300 dropped compacts the buffer; 10 of 300 does not.
  const Case cases[] = {{300, 10}, {300, 200}, {300, 300}, {5, 0}};
  for (const Case& c : cases) {
    LogEntryQueue queue;
    std::string expected;
    for (int i = 0; i < c.pushed; ++i) {
      const std::string entry = "<" + std::to_string(i) + ">";
      queue.Push(entry, i);
      if (i >= c.dropped) expected += entry;
    }
    for (int i = 0; i < c.dropped; ++i) queue.DropOldest();
    ASSERT_EQ(queue.size(), static_cast<std::size_t>(c.pushed - c.dropped));
    EXPECT_EQ(Joined(queue), expected);
    if (!queue.empty()) {
      EXPECT_EQ(queue.DateKeyAt(0), c.dropped);
      EXPECT_EQ(queue.Range(0, 1), "<" + std::to_string(c.dropped) + ">");
    }
  }
}

TEST(LogEntryQueueTest, UnwrittenEntriesGoBackInFrontOfNewerOnes) {
  LogEntryQueue batch;
  for (const char* entry : {"a", "b", "c"}) batch.Push(entry, 1);
  LogEntryQueue queue;
  queue.Push("d", 2);
  queue.Prepend(batch, 1);
  EXPECT_EQ(Joined(queue), "bcd");
  EXPECT_EQ(queue.DateKeyAt(2), 2);
}

}  // namespace
