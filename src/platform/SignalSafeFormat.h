#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Text building for code that runs inside a fatal-signal handler: a fixed buffer, no
// allocation, no locale, no stdio. Text that does not fit is cut off, never overrun.
class SignalSafeText {
 public:
  SignalSafeText(char* buffer, std::size_t capacity) : _buffer(buffer), _capacity(capacity) {}

  SignalSafeText& Append(const char* text);
  SignalSafeText& Append(const char* text, std::size_t length);
  SignalSafeText& AppendDecimal(int64_t value);
  SignalSafeText& AppendUnsigned(uint64_t value);
  // Upper-case hexadecimal without leading zeros and without a prefix.
  SignalSafeText& AppendHex(uint64_t value);

  const char* Data() const { return _buffer; }
  std::size_t Size() const { return _size; }
  void Clear() { _size = 0; }

 private:
  char* _buffer;
  std::size_t _capacity;
  std::size_t _size = 0;
};

}  // namespace platform
