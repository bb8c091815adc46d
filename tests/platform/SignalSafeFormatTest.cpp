/*
 * Checks the text builder that writes strings and numbers into a buffer the caller owns and stops
 * at the size it was given.
 */
#include "platform/SignalSafeFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::SignalSafeText;

TEST(SignalSafeText, NumbersTable) {
  struct Case {
    int64_t value;
    const char* decimal;
    const char* hex;
  } cases[] = {{0, "0", "0"},
               {-1, "-1", "FFFFFFFFFFFFFFFF"},
               {255, "255", "FF"},
               {INT64_MIN, "-9223372036854775808", "8000000000000000"},
               {INT64_MAX, "9223372036854775807", "7FFFFFFFFFFFFFFF"}};
  for (const Case& c : cases) {
    char buffer[64];
    SignalSafeText text(buffer, sizeof(buffer));
    text.AppendDecimal(c.value);
    EXPECT_EQ(std::string(text.Data(), text.Size()), c.decimal);
    text.Clear();
    // The cast keeps the bit pattern, so -1 is expected as sixteen F digits and not as a signed
    // number.
    text.AppendHex(static_cast<uint64_t>(c.value));
    EXPECT_EQ(std::string(text.Data(), text.Size()), c.hex);
  }
}

TEST(SignalSafeText, TextBeyondTheBufferIsCutOff) {
  char buffer[8] = {};
  SignalSafeText text(buffer, 5);
  text.Append("abc").AppendDecimal(123456);
  EXPECT_EQ(std::string(text.Data(), text.Size()), "abc12");
  // Five of the eight bytes were offered; a third digit written past them would show up here.
  EXPECT_EQ(buffer[5], '\0');
}

}  // namespace
