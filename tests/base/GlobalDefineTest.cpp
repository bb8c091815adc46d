/*
 * Checks two pieces of shared state under concurrent use: the global counter that hands out keys,
 * and a cache that computes a path once. The threads write their results to separate slots and are
 * joined before anything is compared.
 */
#include "base/GlobalDefine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// This unit's copy of a tag, compared in another unit by GlobalDefineTagsTest.
const char* TryListenTagSeenElsewhere() { return MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO; }

namespace {

TEST(GlobalDefine, SequenceCounterHandsOutUniqueKeysFromOne) {
  // The counter is global to the process, so these two values hold only if nothing has drawn a key
  // before this test.
  EXPECT_EQ(SequenceCounter.fetch_add(1), 1);
  EXPECT_EQ(SequenceCounter.fetch_add(1), 2);
  std::vector<std::vector<int32_t>> got(8);
  std::vector<std::thread> threads;
  for (auto& mine : got) {
    threads.emplace_back([&mine] {
      for (int i = 0; i < 10000; ++i) mine.push_back(SequenceCounter.fetch_add(1));
    });
  }
  for (auto& t : threads) t.join();
  std::vector<int32_t> all;
  for (const auto& mine : got) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  // Keys 1 and 2 are taken and 8 threads draw 10000 each, so 3 to 80002 without duplicates also
  // means without gaps.
  EXPECT_EQ(all.front(), 3);
  EXPECT_EQ(all.back(), 80002);
}

TEST(GlobalDefine, UrlSettingsPathIsComputedOnceUnderConcurrentFirstUse) {
  UrlSettingsPathCache cache;
  std::atomic<int> computed{0};
  std::vector<const std::wstring*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& s : seen) {
    threads.emplace_back([&] {
      s = &cache.Get([&] {
        ++computed;
        return std::wstring(L"/home/u/.config/QvAudioUrl.ini");
      });
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(computed.load(), 1);
  for (const auto* s : seen) EXPECT_EQ(*s, L"/home/u/.config/QvAudioUrl.ini");
}

}  // namespace
