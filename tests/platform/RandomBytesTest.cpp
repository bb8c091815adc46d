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

}  // namespace
