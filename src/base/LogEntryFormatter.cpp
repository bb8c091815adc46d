#include "base/LogEntryFormatter.h"

#include "base/Logger.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The file is UTF-16LE and the units go to it as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

template <std::size_t N>
char16_t* PutLiteral(char16_t* out, const char16_t (&text)[N]) {
  std::memcpy(out, text, (N - 1) * sizeof(char16_t));
  return out + N - 1;
}

char16_t* PutTwoDigits(char16_t* out, int value) {
  out[0] = static_cast<char16_t>(u'0' + value / 10 % 10);
  out[1] = static_cast<char16_t>(u'0' + value % 10);
  return out + 2;
}

// printf's "%d" without a format pass per entry.
char16_t* PutNumber(char16_t* out, long long value) {
  char16_t digits[24];
  int count = 0;
  const bool negative = value < 0;
  unsigned long long rest = negative ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
  do {
    digits[count++] = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) *out++ = u'-';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// Wide text in memory is UTF-32; what is no Unicode scalar value becomes U+FFFD. Most text
// lies below the surrogates and takes the plain narrowing loop, which the compiler vectorises.
char16_t* PutWide(char16_t* out, std::wstring_view text) {
  const wchar_t* in = text.data();
  const std::size_t size = text.size();
  uint32_t highest = 0;
  for (std::size_t i = 0; i < size; ++i) highest |= static_cast<uint32_t>(in[i]);
  if (highest < 0xD800) {
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char16_t>(in[i]);
    return out + size;
  }
  for (std::size_t i = 0; i < size; ++i) {
    auto c = static_cast<char32_t>(in[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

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

void LogEntryFormatter::PutStamp(char16_t* out, int dateKey, int timeOfDay) {
  out = PutTwoDigits(out, dateKey / 1000000);
  out = PutTwoDigits(out, dateKey / 10000 % 100);
  *out++ = u'-';
  out = PutTwoDigits(out, dateKey / 100 % 100);
  *out++ = u'-';
  out = PutTwoDigits(out, dateKey % 100);
  *out++ = u' ';
  out = PutTwoDigits(out, timeOfDay / 3600);
  *out++ = u':';
  out = PutTwoDigits(out, timeOfDay / 60 % 60);
  *out++ = u':';
  PutTwoDigits(out, timeOfDay % 60);
}

void LogEntryFormatter::Restamp(std::size_t at, int dateKey, int timeOfDay) {
  if (at + kStampUnits <= _size) PutStamp(_units.data() + at, dateKey, timeOfDay);
}

void LogEntryFormatter::Append(const LogRecord& record, std::wstring_view source,
                               std::wstring_view text) {
  const std::wstring_view cutMark = record.cut ? Logger::kCutMark : L"";
  // Header figures and words take at most 96 units; the rest may double as surrogate pairs.
  char16_t* out = Reserve(96 + 2 * (source.size() + text.size() + cutMark.size()));
  char16_t* const start = out;
  // The same second repeats for many entries; its "YYYY-MM-DD hh:mm:ss" is made once.
  if (record.dateKey != _stampDate || record.timeOfDay != _stampTime) {
    PutStamp(_stamp, record.dateKey, record.timeOfDay);
    _stampDate = record.dateKey;
    _stampTime = record.timeOfDay;
  }
  std::memcpy(out, _stamp, sizeof _stamp);
  out += std::size(_stamp);
  out = PutLiteral(out, u" | ");
  out = PutWide(out, LevelWord(record.level));
  out = PutLiteral(out, u" | ThreadID:");
  out = PutNumber(out, record.threadId);
  out = PutLiteral(out, u" | File: ");
  out = PutWide(out, source);
  out = PutLiteral(out, u" | Line:");
  out = PutNumber(out, record.line);
  *out++ = u':';
  out = PutWide(out, text);
  out = PutWide(out, cutMark);
  out = PutLiteral(out, u"\r\n");
  _size += static_cast<std::size_t>(out - start);
}
