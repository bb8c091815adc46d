/*
 * Checks a first-in, first-out store of log entries against simple models of its contents: an
 * expected string, a std::deque or a literal. Entries go in through Push, leave through DropOldest
 * and change queues through Swap and Prepend. After each stage Joined flattens the queue into one
 * string, so order, source and text are compared together. The date key is not part of that string
 * and is checked through DateKeyAt.
 */
#include "base/LogEntryQueue.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// Source and text of every entry, oldest first, as "source:text;".
std::wstring Joined(const LogEntryQueue& queue) {
  std::wstring joined;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    joined += std::wstring(queue.SourceAt(i)) + L":" + std::wstring(queue.TextAt(i)) + L";";
  }
  return joined;
}

LogRecord RecordOfDay(int dateKey) {
  LogRecord record;
  record.dateKey = dateKey;
  return record;
}

TEST(LogEntryQueueTest, DroppingKeepsTheNewestEntriesAcrossCompaction) {
  struct Case {
    int pushed;
    int dropped;
  };
  // 200 of 300 dropped compacts the buffer; 10 of 300 does not; the 65th of 65 compacts an
  // empty queue.
  const Case cases[] = {{300, 10}, {300, 200}, {300, 300}, {5, 0}, {65, 65}, {66, 65}};
  for (const Case& c : cases) {
    LogEntryQueue queue;
    std::wstring expected;
    for (int i = 0; i < c.pushed; ++i) {
      // Sources repeat every seven entries while texts are unique, so a source paired with the
      // wrong text shows up: entry 9 is "s2:<9>;".
      const std::wstring source = L"s" + std::to_wstring(i % 7);
      const std::wstring text = L"<" + std::to_wstring(i) + L">";
      ASSERT_TRUE(queue.Push(RecordOfDay(i), source, text));
      if (i >= c.dropped) expected += source + L":" + text + L";";
    }
    for (int i = 0; i < c.dropped; ++i) queue.DropOldest();
    ASSERT_EQ(queue.size(), static_cast<std::size_t>(c.pushed - c.dropped));
    EXPECT_EQ(Joined(queue), expected);
    if (!queue.empty()) {
      // Entry i was given day i, so after 200 drops out of 300 the front carries key 200 and text
      // "<200>".
      EXPECT_EQ(queue.DateKeyAt(0), c.dropped);
      EXPECT_EQ(queue.TextAt(0), L"<" + std::to_wstring(c.dropped) + L">");
    }
  }
}

TEST(LogEntryQueueTest, OrderHoldsWhileTheRingWrapsGrowsAndIsSwapped) {
  // Pushes and drops in runs that wrap the ring and make it grow while wrapped, checked against
  // a plain list after every run; a swap hands the entries over whole.
  struct Run {
    int push;
    int drop;
  };
  // The runs leave 54, 64, 65, 115, 116, 1116 and 0 entries. The last one asks for 2000 drops with
  // 1121 held, so DropOldest has to do nothing on an empty queue.
  const Run runs[] = {{64, 10}, {10, 0}, {1, 0}, {200, 150}, {300, 299}, {1000, 0}, {5, 2000}};
  LogEntryQueue queue;
  std::deque<std::wstring> model;
  int next = 0;
  for (const Run& run : runs) {
    for (int i = 0; i < run.push; ++i, ++next) {
      const std::wstring text =
          std::wstring(static_cast<std::size_t>(next % 5), L'.') + std::to_wstring(next);
      ASSERT_TRUE(queue.Push(RecordOfDay(next), L"s", text));
      model.push_back(L"s:" + text + L";");
    }
    for (int i = 0; i < run.drop; ++i) {
      queue.DropOldest();
      if (!model.empty()) model.pop_front();
    }
    std::wstring expected;
    for (const std::wstring& entry : model) expected += entry;
    ASSERT_EQ(Joined(queue), expected) << "after pushing " << run.push;
  }
  LogEntryQueue taken;
  queue.Push(RecordOfDay(1), L"s", L"last");
  taken.Swap(queue);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(Joined(taken), L"s:last;");
  taken.Clear();
  taken.Push(RecordOfDay(2), L"s", L"reused");
  EXPECT_EQ(Joined(taken), L"s:reused;");
}

TEST(LogEntryQueueTest, UnwrittenEntriesGoBackInFrontOfNewerOnes) {
  LogEntryQueue batch;
  for (const wchar_t* text : {L"a", L"b", L"c"}) batch.Push(RecordOfDay(1), L"f", text);
  LogEntryQueue queue;
  queue.Push(RecordOfDay(2), L"g", L"d");
  // The 1 skips the entry "a" at the front of the batch; "b" and "c" go before "d", which moves to
  // index 2.
  queue.Prepend(batch, 1);
  EXPECT_EQ(Joined(queue), L"f:b;f:c;g:d;");
  EXPECT_EQ(queue.DateKeyAt(2), 2);
}

}  // namespace
