/*
 * Formats, compares, searches and cuts wide text, with int positions and lengths and -1 for not
 * found. The members read a null text argument as empty, and a negative start counts as 0. Both
 * formatting calls go through one helper that retries with larger buffers, and they return the new
 * length.
 */
#include "duilib/CDuiString.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib {

namespace {

std::wstring FormatV(const wchar_t* format, va_list args) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    va_list copy;
    // Each try uses up its argument list, so it works on a copy and args stays fresh for the next,
    // larger buffer.
    va_copy(copy, args);
    const int n = std::vswprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    // vswprintf gives -1 both on overflow and on a bad format; stop growing at 1 M characters.
    if (n >= 0 && static_cast<size_t>(n) < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() >= (1u << 20)) return std::wstring();
    buffer.resize(buffer.size() * 4);
  }
}

}  // namespace

int CDuiString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  // The result is complete before assign touches this string, so an argument may point into its
  // old text.
  assign(FormatV(format ? format : L"", args));
  va_end(args);
  return GetLength();
}

int CDuiString::SmallFormat(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  assign(FormatV(format ? format : L"", args));
  va_end(args);
  return GetLength();
}

int CDuiString::CompareNoCase(const wchar_t* s) const {
  const wchar_t* a = c_str();
  const wchar_t* b = s ? s : L"";
  for (;; ++a, ++b) {
    const wint_t ca = std::towlower(*a);
    const wint_t cb = std::towlower(*b);
    // A terminator is 0 and sorts first, so "ab" against "ABC" gives -1.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

int CDuiString::Find(wchar_t ch, int start) const {
  const size_t pos = find(ch, start < 0 ? 0 : start);
  return pos == npos ? -1 : static_cast<int>(pos);
}

int CDuiString::Find(const wchar_t* s, int start) const {
  const size_t pos = find(s ? s : L"", start < 0 ? 0 : start);
  return pos == npos ? -1 : static_cast<int>(pos);
}

int CDuiString::Replace(const wchar_t* from, const wchar_t* to) {
  const std::wstring f = from ? from : L"";
  const std::wstring t = to ? to : L"";
  // Empty text would match at every position and the loop would not end.
  if (f.empty()) return 0;
  int count = 0;
  // The search resumes behind the inserted text: "a" to "aa" in "aba" gives "aabaa" and 2.
  for (size_t pos = find(f); pos != npos; pos = find(f, pos + t.size())) {
    replace(pos, f.size(), t);
    ++count;
  }
  return count;
}

CDuiString CDuiString::Mid(int pos, int n) const {
  if (pos < 0) pos = 0;
  if (static_cast<size_t>(pos) >= size()) return CDuiString();
  // A negative n takes the rest; a too large one is cut at the end by substr.
  return CDuiString(substr(pos, n < 0 ? npos : static_cast<size_t>(n)));
}

CDuiString CDuiString::Right(int n) const {
  if (n <= 0) return CDuiString();
  if (static_cast<size_t>(n) >= size()) return *this;
  return CDuiString(substr(size() - n));
}

void CDuiString::MakeUpper() {
  for (auto& c : *this) c = static_cast<wchar_t>(std::towupper(c));
}

void CDuiString::MakeLower() {
  for (auto& c : *this) c = static_cast<wchar_t>(std::towlower(c));
}

bool EqualsNoCase(const wchar_t* a, const wchar_t* b) {
  return CDuiString(a).CompareNoCase(b) == 0;
}

}  // namespace DuiLib
