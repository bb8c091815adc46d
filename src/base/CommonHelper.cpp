/*
 * Small text helpers used across the program: number parsing and printing, replacing, splitting,
 * time and printf-style formatting, GUIDs, and file names from UTF-8 paths. Narrow and wide
 * variants of replacing and splitting are thin wrappers over one template, and both integer
 * parsers share one clamping routine. The GUID texts build on each other: random bytes, then the
 * wide form, then its UTF-8 conversion. The functions keep no state between calls.
 */
#include "base/CommonHelper.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <limits>

#include "base/Encoding.h"
#include "platform/RandomBytes.h"

namespace {

// Skips blanks, takes one sign, then reads digits up to the first other character; without digits
// the value stays 0. The result is clamped to min and max, so StringToInt turns "2147483648" into
// 2147483647.
int64_t ParseLeadingInteger(const std::string& text, int64_t min, int64_t max) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated as a negative number so that the minimum is reachable without overflow.
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tests before multiplying whether value * 10 - digit would fall below the minimum. At
    // -922337203685477580 a digit 8 still fits and gives exactly the minimum, while a 9 saturates.
    if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) {
      value = std::numeric_limits<int64_t>::min();
      break;
    }
    value = value * 10 - digit;
  }
  if (negative) return value < min ? min : value;
  // The minimum has no positive counterpart in 64 bits, so it is tested before -value is computed.
  if (value == std::numeric_limits<int64_t>::min() || -value > max) return max;
  return -value;
}

}  // namespace

std::string IntToString(int32_t value) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%d", value);
  return buf;
}

std::string Int64ToString(int64_t value) {
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%lld", static_cast<long long>(value));
  return buf;
}

int32_t StringToInt(const std::string& text) {
  return static_cast<int32_t>(ParseLeadingInteger(text, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int64_t StringToInt64(const std::string& text) {
  return ParseLeadingInteger(text, std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max());
}

namespace {

// The search resumes behind the inserted text, so a replacement that contains what it
// replaces cannot loop.
template <typename Text>
Text& ReplaceEvery(Text& text, const Text& from, const Text& to) {
  // An empty search text matches at every position, so the loop below would not end.
  if (from.empty()) return text;
  for (std::size_t pos = text.find(from); pos != Text::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

}  // namespace

std::string& ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  return ReplaceEvery(text, from, to);
}

std::wstring& ReplaceAllW(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  return ReplaceEvery(text, from, to);
}

namespace {

// Appends to out without clearing it, and the result is 0 in every case, not a count. "a,,b,"
// split at "," gives "a", "" and "b": the empty middle piece stays, and the loop stops once pos
// reaches the end.
template <class Text>
int SplitText(const Text& text, std::vector<Text>& out, const Text& separator) {
  if (text.empty() || separator.empty()) return 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t p = text.find(separator, pos);
    if (p == Text::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, p - pos));
    pos = p + separator.size();
  }
  return 0;
}

}  // namespace

int SplitStringA(const std::string& text, std::vector<std::string>& out,
                 const std::string& separator) {
  return SplitText(text, out, separator);
}

int SplitStringW(const std::wstring& text, std::vector<std::wstring>& out,
                 const std::wstring& separator) {
  return SplitText(text, out, separator);
}

std::string FormatTime64(int64_t seconds, const std::string& format) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // Fails when the year does not fit the tm structure; the caller then gets an empty string.
  if (::localtime_r(&t, &tm) == nullptr) return {};
  const char* fmt = format.empty() ? "%04d-%02d-%02d %02d:%02d:%02d" : format.c_str();
  char buf[256];
  // The six arguments are ints, so a caller's format may use only int conversions, six at most and
  // in this order. A longer text is cut to the buffer, which is why the result is taken up to its
  // terminator and not by n.
  const int n = std::snprintf(buf, sizeof(buf), fmt, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                              tm.tm_hour, tm.tm_min, tm.tm_sec);
  return n < 0 ? std::string() : std::string(buf);
}

void FormatToBuffer100(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(buffer, 100, format, args) < 0) buffer[0] = '\0';
  va_end(args);
}

void FormatToBufferW100(wchar_t* buffer, const wchar_t* format, ...) {
  // vswprintf fails outright rather than truncating, so format wide and cut to fit.
  wchar_t wide[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vswprintf(wide, 1024, format, args);
  va_end(args);
  // A negative n, as for a text too long for wide, gives an empty string. With 150 characters, 99
  // are kept and the terminator takes the last place.
  const std::size_t keep = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), 99);
  std::wmemcpy(buffer, wide, keep);
  buffer[keep] = L'\0';
}

void NewGuidBytes(unsigned char (&b)[16]) {
  platform::UniqueBytes(b, sizeof(b));
  // The high four bits become the version, 4: 0xAB turns into 0x4B. Below, the top two bits of
  // byte 8 become the variant, binary 10: 0xFF turns into 0xBF.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
}

std::wstring NewGuidStringW() {
  unsigned char b[16] = {};
  NewGuidBytes(b);
  // 32 digits, 4 hyphens, 2 braces and the terminator make 39; with less room swprintf would fail.
  wchar_t text[39];
  std::swprintf(text, 39, L"{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                b[13], b[14], b[15]);
  return text;
}

std::string NewGuidStringA() { return WideToUtf8(NewGuidStringW()); }

std::string GetFileNameUtf8(const std::string& path) {
  if (path.empty()) return {};
  return std::filesystem::path(WideToUtf8(Utf8ToWide(path))).filename().string();
}

// Only the last dot counts, so "a.tar.gz" gives ".gz"; a name whose only dot is its first
// character has no extension.
std::string GetFileExtensionUtf8(const std::string& path) {
  if (path.empty()) return {};
  return std::filesystem::path(WideToUtf8(Utf8ToWide(path))).extension().string();
}
