/*
 * Writes text and numbers byte by byte into the caller's buffer. All output passes through the
 * length-taking Append, whose capacity check is the one bound. No terminating zero is added, so
 * readers need the size.
 */
#include "platform/SignalSafeFormat.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

SignalSafeText& SignalSafeText::Append(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length && _size < _capacity; ++i) _buffer[_size++] = text[i];
  return *this;
}

SignalSafeText& SignalSafeText::Append(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return Append(text, length);
}

// Digits arrive lowest first and are appended in reverse: 305 is stored as 5, 0, 3. The do loop
// lets zero print one digit.
SignalSafeText& SignalSafeText::AppendUnsigned(uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) Append(&digits[--n], 1);
  return *this;
}

SignalSafeText& SignalSafeText::AppendDecimal(int64_t value) {
  if (value < 0) {
    Append("-", 1);
    // Negating in unsigned arithmetic keeps INT64_MIN right.
    return AppendUnsigned(0 - static_cast<uint64_t>(value));
  }
  return AppendUnsigned(static_cast<uint64_t>(value));
}

SignalSafeText& SignalSafeText::AppendHex(uint64_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  char digits[16];
  int n = 0;
  do {
    digits[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) Append(&digits[--n], 1);
  return *this;
}

}  // namespace platform
