#include "platform/RandomBytes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <set>
#include <string>

namespace {

TEST(RandomBytes, FillsTheBufferOrFailsAtOnce) {
  unsigned char bytes[64] = {};
  ASSERT_TRUE(platform::RandomBytes(bytes, sizeof(bytes)));
  EXPECT_TRUE(std::any_of(std::begin(bytes), std::end(bytes), [](unsigned char b) { return b; }));
  // An error other than an interruption is told, not tried again for ever: a page the kernel
  // may not write.
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  errno = 0;
  EXPECT_FALSE(platform::RandomBytes(page, 16));
  EXPECT_EQ(errno, EFAULT);
  ::munmap(page, 4096);
}

// Names are made of these: each one differs from the last.
TEST(RandomBytes, NamesAndNumbersDiffer) {
  const std::string name = platform::RandomHexName();
  EXPECT_EQ(name.size(), 16u);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(name, platform::RandomHexName());
  uint64_t first = 0;
  uint64_t second = 0;
  platform::UniqueBytes(&first, sizeof(first));
  platform::UniqueBytes(&second, sizeof(second));
  EXPECT_NE(first, second);
}

// Without a random source the bytes come from the clock, the process and a count: still a
// different value each time, in a buffer of any size and nothing beyond it.
TEST(RandomBytes, UniqueBytesWithoutARandomSourceStillDiffer) {
  const platform::RandomSource broken = [](void*, std::size_t) { return false; };
  std::set<std::string> made;
  for (int i = 0; i < 100; ++i) {
    unsigned char bytes[21] = {};
    bytes[20] = 0x5a;
    platform::UniqueBytes(bytes, 20, broken);
    EXPECT_EQ(bytes[20], 0x5a);
    made.emplace(reinterpret_cast<const char*>(bytes), 20);
  }
  EXPECT_EQ(made.size(), 100u);
  uint64_t first = 0;
  uint64_t second = 0;
  platform::UniqueBytes(&first, sizeof(first), broken);
  platform::UniqueBytes(&second, sizeof(second), broken);
  EXPECT_NE(first, second);
}

}  // namespace
