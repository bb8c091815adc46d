#include "platform/RandomBytes.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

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

// Names are made of these: each one differs from the last, and hexadecimal digits are written
// the one way.
TEST(RandomBytes, NamesAndNumbersDiffer) {
  EXPECT_EQ(platform::HexDigits(0xabc, 4), "0abc");
  EXPECT_EQ(platform::HexDigits(~0ULL, 16), "ffffffffffffffff");
  EXPECT_EQ(platform::HexDigits(0x1234, 2), "34");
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

}  // namespace
