/*
 * Fills a string of zeros from its right end: 0x1a3 gives "a3" for count 2, "001a3" for 5.
 */
#include "platform/HexDigits.h"

namespace platform {

std::string HexDigits(uint64_t value, int count) {
  static const char digits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(count), '0');
  for (int i = count - 1; i >= 0 && value != 0; --i, value >>= 4) text[i] = digits[value & 15];
  return text;
}

}  // namespace platform
