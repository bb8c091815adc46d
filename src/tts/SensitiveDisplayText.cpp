#include "tts/SensitiveDisplayText.h"

#include "duilib/UIRichText.h"
#include "platform/Unicode.h"

#include <string_view>

namespace {

// Escaped for the markup, with each line break ("\r\n", "\n" or "\r") as "{n}".
std::wstring DisplayRun(std::u16string_view units) {
  std::wstring run = DuiLib::EscapeRichText(platform::Utf16ToWide(units), false);
  std::wstring out;
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] == L'\r' || run[i] == L'\n') {
      out += L"{n}";
      if (run[i] == L'\r' && i + 1 < run.size() && run[i + 1] == L'\n') ++i;
    } else {
      out += run[i];
    }
  }
  return out;
}

}  // namespace

std::wstring BuildSensitiveDisplayText(const std::wstring& text,
                                       const std::map<int32_t, int32_t>& stretches) {
  const std::u16string units = platform::WideToUtf16(text);
  const std::u16string_view view(units);
  std::wstring out = L"{f 0}{c #171718}";
  std::size_t at = 0;
  for (const auto& [start, length] : stretches) {
    if (start < 0 || length <= 0 || static_cast<std::size_t>(start) < at ||
        static_cast<std::size_t>(start) >= units.size()) {
      continue;
    }
    const std::size_t end = std::min(units.size(), static_cast<std::size_t>(start) + length);
    out += DisplayRun(view.substr(at, start - at));
    out += L"{/c}{c #ff2e2e}" + DisplayRun(view.substr(start, end - start)) + L"{/c}{c #171718}";
    at = end;
  }
  out += DisplayRun(view.substr(at));
  out += L"{/c}{/f}";
  return out;
}
