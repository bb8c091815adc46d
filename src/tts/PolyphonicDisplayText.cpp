#include "tts/PolyphonicDisplayText.h"

#include "duilib/UIRichText.h"

#include <string_view>

namespace {

// Characters that are never read differently and stay plain text.
bool IsCopiedAsIs(wchar_t c) {
  if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
    return true;
  }
  switch (c) {
    case 0x21:
    case 0x22:
    case 0x27:
    case 0x28:
    case 0x29:
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
    case 0x3A:
    case 0x3F:
    case 0x5C:
    case 0x60:
    case 0x7E:
    case 0x201C:
    case 0x3001:
    case 0x3002:
    case 0xFF01:
    case 0xFF0C:
    case 0xFF1B:
    case 0xFF1F:
      return true;
    default:
      return false;
  }
}

// A reading that can stand in a link header: no markup or header separators in it.
bool IsHeaderSafe(const std::wstring& reading) {
  for (wchar_t c : reading) {
    if (c == L'{' || c == L'}' || c == L'<' || c == L'>' || c == L',' || c == L'[' || c == L'\r' ||
        c == L'\n') {
      return false;
    }
  }
  return true;
}

// The reading tag "[=" reading "]" right after the character at `at`, when its ']' lies at
// most nine characters after the character.
bool ReadingTagAfter(const std::wstring& text, std::size_t at, std::wstring& tag,
                     std::wstring& reading) {
  if (text.compare(at + 1, 2, L"[=") != 0) return false;
  const std::size_t close = text.find(L']', at + 3);
  if (close == std::wstring::npos || close > at + 9) return false;
  std::wstring found = text.substr(at + 3, close - at - 3);
  if (!IsHeaderSafe(found)) return false;
  reading = std::move(found);
  tag = text.substr(at + 1, close - at);
  return true;
}

}  // namespace

std::wstring BuildPolyphonicDisplayText(const std::wstring& text,
                                        const std::function<std::wstring(wchar_t)>& readingsOf,
                                        int* linkCount) {
  std::wstring out;
  std::wstring run;
  int links = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      run += L"{n}";
      i += c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n' ? 2 : 1;
      continue;
    }
    const bool delimiter = std::wstring_view(L"{}<>,[]").find(c) != std::wstring_view::npos;
    std::wstring readings = IsCopiedAsIs(c) || delimiter || !readingsOf ? L"" : readingsOf(c);
    // The readings come from a data file; one that would break the header is not offered.
    if (readings.find_first_of(L"{}<>\r\n") != std::wstring::npos) readings.clear();
    if (readings.empty()) {
      run += DuiLib::EscapeRichText(std::wstring(1, c), false);
      ++i;
      continue;
    }
    if (!run.empty()) out += L"{f 1}{c #171718}" + run + L"{/c}{/f}";
    run.clear();
    std::wstring tag;
    std::wstring reading;
    ReadingTagAfter(text, i, tag, reading);
    ++links;
    out += L"{a " + std::wstring(1, c) + std::to_wstring(links) + L"," + reading + L"," + readings +
           L"}{f 1}{c #ff2e2e}" + std::wstring(1, c) + tag + L"{/f}{/c}{/a}";
    i += 1 + tag.size();
  }
  out += run;
  if (linkCount) *linkCount = links;
  return out;
}

std::wstring PolyphonicDisplayTextToPlain(const std::wstring& display) {
  const DuiLib::TRichText parsed = DuiLib::ParseRichText(display, false);
  std::wstring plain;
  for (const DuiLib::TRichRun& run : parsed.runs) {
    if (run.newline) plain += L'\r';
    plain += run.text;
  }
  return plain;
}
