/*
 * Formats, splits, trims, unescapes and compares text, and puts text on the clipboard. The
 * functions share no state and can be called in any order. The two splitters work differently:
 * SplitString appends a delimiter and searches the longer text, while SplitWString searches the
 * text itself and adds the rest after the last match. Both trims go through one template.
 */
#include "base/TextUtil.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>

#include "platform/Clipboard.h"
#include "platform/Unicode.h"

void FormatWString(std::wstring& out, const wchar_t* format, ...) {
  if (format == nullptr || *format == L'\0') return;
  // glibc's vswprintf answers -1 both for "too long" and for an invalid format or an
  // unconvertible argument, so the doubling is capped instead of trusting the result.
  constexpr std::size_t kFirst = 1024;
  constexpr std::size_t kCap = std::size_t{1} << 22;
  std::wstring buffer;
  // Tries sizes from 1024 doubling to 4194304, 13 at the most. `out` is written only after
  // formatting, so its old text may be among the arguments.
  for (std::size_t size = kFirst; size <= kCap; size *= 2) {
    buffer.assign(size, L'\0');
    va_list args;
    // Started afresh for each try, because vswprintf uses up the list.
    va_start(args, format);
    const int n = std::vswprintf(buffer.data(), size, format, args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < size) {
      buffer.resize(static_cast<std::size_t>(n));
      out = std::move(buffer);
      return;
    }
  }
  out.clear();
}

void SplitString(std::vector<std::string>& out, const std::string& text,
                 const std::string& delimiter) {
  out.clear();
  if (delimiter.empty()) {
    out.push_back(text);
    return;
  }
  // The added delimiter closes the last piece, so the loop needs no special case: "a,b" is
  // searched as "a,b," and gives "a" and "b".
  const std::string all = text + delimiter;
  std::size_t pos = 0;
  while (pos < all.size()) {
    const std::size_t p = all.find(delimiter, pos);
    if (p == std::string::npos) break;
    out.push_back(all.substr(pos, p - pos));
    pos = p + delimiter.size();
  }
}

bool SplitWString(const std::wstring& delimiter, std::vector<std::wstring>& out,
                  const std::wstring& text) {
  out.clear();
  std::size_t pos = 0;
  if (!delimiter.empty()) {
    for (std::size_t p = text.find(delimiter); p != std::wstring::npos;
         p = text.find(delimiter, pos)) {
      out.push_back(text.substr(pos, p - pos));
      pos = p + delimiter.size();
    }
  }
  // After a trailing delimiter pos equals the size, and substr gives an empty piece; an empty
  // delimiter leaves pos at 0 and gives the whole text.
  out.push_back(text.substr(pos));
  return true;
}

namespace {
template <typename Str>
void Trim(Str& text, const typename Str::value_type* blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == Str::npos) {
    text.clear();
    return;
  }
  // The tail goes first so that `first` stays valid; a non-blank exists here, so the search cannot
  // fail.
  text.erase(text.find_last_not_of(blanks) + 1);
  text.erase(0, first);
}
}  // namespace

void TrimWString(std::wstring& text) { Trim(text, L"\t \r\n"); }
void TrimString(std::string& text) { Trim(text, "\t \r\n"); }

bool RemoveInvalidFileNameChars(std::wstring& text) {
  // Path separators go too: "a/b:c" becomes "abc".
  std::erase_if(text, [](wchar_t c) {
    return std::wstring_view(L"\\/:*?\"<>|\n\t\r").find(c) != std::wstring_view::npos;
  });
  return true;
}

std::string UnescapeUnicodeToUtf8(const std::string& text) {
  std::string normal = text;
  for (auto& c : normal) {
    if (c == '/' || c == '%') c = '\\';
    if (c == 'U') c = 'u';
  }
  std::u16string units;
  units.reserve(normal.size());
  for (std::size_t i = 0; i < normal.size();) {
    if (normal[i] == '\\' && i + 1 < normal.size() && normal[i + 1] == 'u') {
      char16_t value = 0;
      for (std::size_t k = i + 2; k < i + 6 && k < normal.size(); ++k) {
        const char c = normal[k];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        // "4e2d" builds up as 0x4, 0x4E, 0x4E2, 0x4E2D.
        value = static_cast<char16_t>(value * 16 + digit);
      }
      units += value;
      i += 6;
      continue;
    }
    // Bytes above 0x7F are taken as Latin-1, one unit each.
    units += static_cast<char16_t>(static_cast<unsigned char>(normal[i]));
    ++i;
  }
  // Converted only once all units are collected, so two escapes forming a surrogate pair become
  // one character.
  return platform::WideToUtf8String(platform::Utf16ToWide(units));
}

bool CopyTextToClipboard(const std::wstring& text) {
  platform::IClipboard* clipboard = platform::GetClipboard();
  if (clipboard == nullptr) return false;
  // The rich edits end their paragraphs with a lone CR, which a terminal takes as Enter and an
  // editor shows as ^M; the desktop's clipboard text breaks lines with LF.
  std::wstring lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is skipped when an LF follows, which is then copied itself: CR CR LF becomes LF LF.
    if (text[i] != L'\r') {
      lines += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != L'\n') {
      lines += L'\n';
    }
  }
  return clipboard->SetText(lines);
}

int CompareNoCaseW(const wchar_t* a, const wchar_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto ua = static_cast<int>(std::towupper(static_cast<wint_t>(a[i])));
    const auto ub = static_cast<int>(std::towupper(static_cast<wint_t>(b[i])));
    // "a" against "ab" gives 0 - 'B', that is -66; a count of 0 gives 0.
    if (ua != ub) return ua - ub;
    if (a[i] == L'\0') break;
  }
  return 0;
}
