#include "platform/HexDigits.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Hexadecimal digits are written the one way: lower case, the first one highest, padded with
// zeros to the count asked and cut to its lowest digits beyond it.
TEST(HexDigits, TheLowestDigitsInLowerCasePaddedToTheCount) {
  const struct Case {
    uint64_t value;
    int count;
    const char* text;
  } cases[] = {
      {0xabc, 4, "0abc"}, {~0ULL, 16, "ffffffffffffffff"}, {0x1234, 2, "34"}, {0, 3, "000"},
      {0x5, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::HexDigits(c.value, c.count), c.text) << c.value << " in " << c.count;
  }
}

}  // namespace
