#include "base/LogEntryRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "support/ThreadOrder.h"

namespace {

using testing_support::ExpectEachThreadsOrder;

constexpr std::size_t kBound = 1000;

bool PushText(LogEntryRing& ring, int dateKey, const std::wstring& text) {
  std::wstring chars = L"src" + text;
  LogRecord record;
  record.dateKey = dateKey;
  return ring.Push(record, 3, chars);
}

// "<thread>:<index>" texts of a batch, parsed back, in batch order.
std::vector<std::pair<int, int>> ThreadAndIndex(const LogEntryQueue& batch) {
  std::vector<std::pair<int, int>> found;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::wstring text(batch.TextAt(i));
    int thread = -1;
    int index = -1;
    std::swscanf(text.c_str(), L"%d:%d", &thread, &index);
    found.emplace_back(thread, index);
  }
  return found;
}

TEST(LogEntryRingTest, OneCallerOverTheBoundSacrificesExactlyTheOldest) {
  struct Case {
    int pushed;
    uint64_t dropped;
  };
  // Up to bound + 1 entries wait; every entry past that costs the oldest one, also after the
  // ring's cells have been reused many times over.
  const Case cases[] = {{1, 0}, {1001, 0}, {1002, 1}, {3000, 1999}, {10000, 8999}};
  for (const Case& c : cases) {
    LogEntryRing ring(kBound);
    for (int i = 0; i < c.pushed; ++i) ASSERT_TRUE(PushText(ring, i, std::to_wstring(i)));
    EXPECT_EQ(ring.Dropped(), c.dropped) << c.pushed;
    EXPECT_EQ(ring.Waiting(), c.pushed - c.dropped) << c.pushed;
    int oldestDate = -1;
    ASSERT_TRUE(ring.OldestDateKey(oldestDate));
    EXPECT_EQ(oldestDate, static_cast<int>(c.dropped));
    LogEntryQueue batch;
    EXPECT_EQ(ring.TakeAll(batch), static_cast<uint64_t>(c.pushed));
    ASSERT_EQ(batch.size(), c.pushed - c.dropped);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      ASSERT_EQ(batch.TextAt(i), std::to_wstring(c.dropped + i)) << c.pushed;
      ASSERT_EQ(batch.SourceAt(i), L"src");
    }
    EXPECT_EQ(ring.Waiting(), 0u);
    EXPECT_FALSE(ring.OldestDateKey(oldestDate));
  }
}

TEST(LogEntryRingTest, TakingMakesRoomAndClosingKeepsWhatWasAdmitted) {
  LogEntryRing ring(kBound);
  LogEntryQueue batch;
  for (int i = 0; i < 800; ++i) PushText(ring, 1, L"a" + std::to_wstring(i));
  EXPECT_EQ(ring.TakeAll(batch), 800u);
  // What the writer took no longer counts against the bound.
  for (int i = 0; i < 1001; ++i) PushText(ring, 1, L"b" + std::to_wstring(i));
  EXPECT_EQ(ring.Dropped(), 0u);
  ring.Close();
  EXPECT_FALSE(PushText(ring, 1, L"after closing"));
  EXPECT_EQ(ring.Admitted(), 1801u);
  EXPECT_EQ(ring.TakeAll(batch), 1801u);
  ASSERT_EQ(batch.size(), 1801u);
  EXPECT_EQ(batch.TextAt(799), L"a799");
  EXPECT_EQ(batch.TextAt(800), L"b0");
  EXPECT_EQ(batch.TextAt(1800), L"b1000");
  EXPECT_EQ(ring.Waiting(), 0u);
}

TEST(LogEntryRingTest, CallersRacingOnAFullRingAccountForEveryEntry) {
  // Eight callers flood the ring; the writer either never takes (every entry past the bound
  // sacrifices one) or takes whenever it can. Either way each entry is taken or counted as
  // sacrificed exactly once, and each caller's entries keep their order.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 20000;
  for (const bool writerTakes : {false, true}) {
    LogEntryRing ring(kBound);
    LogEntryQueue batch;
    std::atomic<int> running = kThreads;
    std::thread writer;
    if (writerTakes) {
      writer = std::thread([&] {
        while (running.load() > 0) {
          ring.TakeAll(batch);
          std::this_thread::yield();
        }
      });
    }
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i) {
          PushText(ring, 1, std::to_wstring(t) + L":" + std::to_wstring(i));
        }
        --running;
      });
    }
    for (std::thread& caller : callers) caller.join();
    if (writer.joinable()) writer.join();
    ring.TakeAll(batch);
    const uint64_t total = kThreads * kPerThread;
    EXPECT_EQ(batch.size() + ring.Dropped(), total) << "writer takes: " << writerTakes;
    if (!writerTakes) {
      EXPECT_EQ(batch.size(), kBound + 1);
    }
    ExpectEachThreadsOrder(ThreadAndIndex(batch), kThreads);
  }
}

}  // namespace
