#include "base/LogEntryFormatter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/Logger.h"

// The file is UTF-16LE and the units go to it as they lie in memory.
static_assert(std::endian::native == std::endian::little);

const wchar_t* LogEntryFormatter::LevelWord(int level) {
  switch (level) {
    case 1:
      return L"DEAD";
    case 2:
      return L"ERROR";
    case 3:
      return L"WARN";
    case 4:
      return L"INFO";
    case 5:
      return L"DEBUG";
    default:
      return L"UNKOWN";
  }
}

char16_t* LogEntryFormatter::Reserve(std::size_t units) {
  if (_size + units > _units.size()) _units.resize(std::max(_units.size() * 2, _size + units));
  return _units.data() + _size;
}

void LogEntryFormatter::PutAscii(const char* text) {
  const std::size_t length = std::strlen(text);
  char16_t* out = Reserve(length);
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
  _size += length;
}

// printf's "%0*d" without a format pass per entry.
void LogEntryFormatter::PutNumber(long long value, int width) {
  char16_t digits[24];
  int count = 0;
  const bool negative = value < 0;
  unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  char16_t* out = Reserve(static_cast<std::size_t>(std::max(width, count + 1)));
  if (negative) *out++ = u'-';
  for (int i = count + (negative ? 1 : 0); i < width; ++i) *out++ = u'0';
  while (count > 0) *out++ = digits[--count];
  _size = static_cast<std::size_t>(out - _units.data());
}

// Wide text in memory is UTF-32; what is no Unicode scalar value becomes U+FFFD.
void LogEntryFormatter::PutWide(std::wstring_view text) {
  char16_t* out = Reserve(text.size() * 2);
  for (const wchar_t wc : text) {
    auto c = static_cast<char32_t>(wc);
    if (c < 0xD800) {
      *out++ = static_cast<char16_t>(c);
      continue;
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(c);
    }
  }
  _size = static_cast<std::size_t>(out - _units.data());
}

void LogEntryFormatter::Append(const LogRecord& record, std::wstring_view source,
                               std::wstring_view text) {
  PutNumber(record.dateKey / 10000, 4);
  PutAscii("-");
  PutNumber(record.dateKey / 100 % 100, 2);
  PutAscii("-");
  PutNumber(record.dateKey % 100, 2);
  PutAscii(" ");
  PutNumber(record.timeOfDay / 3600, 2);
  PutAscii(":");
  PutNumber(record.timeOfDay / 60 % 60, 2);
  PutAscii(":");
  PutNumber(record.timeOfDay % 60, 2);
  PutAscii(" | ");
  PutWide(LevelWord(record.level));
  PutAscii(" | ThreadID:");
  PutNumber(record.threadId, 0);
  PutAscii(" | File: ");
  PutWide(source);
  PutAscii(" | Line:");
  PutNumber(record.line, 0);
  PutAscii(":");
  PutWide(text);
  if (record.cut) PutWide(Logger::kCutMark);
  PutAscii("\r\n");
}
