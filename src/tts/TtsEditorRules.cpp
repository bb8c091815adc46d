/*
 * Pure text rules behind the speech editors: they turn an edit's text or a caret position into a
 * value the caller applies, and touch no control. The clamp functions share one lenient number
 * reader and answer with a fix record saying whether to rewrite the edit and where the slider
 * goes. The preview choice works on UTF-16 units, converting to them and back, because selections
 * are counted that way. Nothing is kept between calls.
 */
#include "tts/TtsEditorRules.h"

#include "base/TextUtil.h"
#include "platform/Unicode.h"
#include "tts/SpeechMarkup.h"

#include <algorithm>
#include <cwchar>

namespace {

// The integer value of an edit's text as the edits read it: leading digits after an optional
// sign, 0 for anything else.
long ReadEditNumber(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    // Accumulation stops once the value has six digits, so a long run of digits cannot overflow:
    // "1234567" reads 123456, which is still far above the maxima the callers clamp to.
    if (value < 100000) value = value * 10 + (text[i] - L'0');
  }
  return negative ? -value : value;
}

}  // namespace

std::wstring FormatTextLengthCounter(int length, int limit) {
  // Exactly at the limit stays blue: 3000 of 3000 is blue, 3001 turns red.
  const wchar_t* colour = length > limit ? L"#ff2e2e" : L"#007aff";
  return L"{f 0}{c " + std::wstring(colour) + L"}" + std::to_wstring(length) +
         L"{/c}{c #b8b8b9} / " + std::to_wstring(limit) + L"{/c}{/f}";
}

ParamEditFix ClampParamEdit(const std::wstring& text, int maximum, bool focusLost) {
  ParamEditFix fix;
  if (text.empty() && !focusLost) {
    fix.slider = 1;
    return fix;
  }
  // An empty edit gets here only on focus loss; reading it as 0 sends it to the branch that writes
  // "1".
  const long value = text.empty() ? 0 : ReadEditNumber(text);
  if (value > maximum) {
    fix.rewrite = true;
    fix.text = std::to_wstring(maximum);
    // The caret goes behind the two digits of a maximum such as 10 or 20.
    fix.caret = 2;
    fix.slider = maximum;
  } else if (value <= 0) {
    fix.rewrite = true;
    fix.text = L"1";
    fix.caret = 1;
    fix.slider = 1;
  } else {
    // A value in range leaves the text alone, so "07" stays as typed while the slider takes 7.
    fix.slider = static_cast<int>(value);
  }
  return fix;
}

ParamEditFix ClampDelayEdit(const std::wstring& text, bool focusLost) {
  ParamEditFix fix;
  if (text.empty()) {
    (void)focusLost;
    return fix;
  }
  long value = ReadEditNumber(text);
  if (value >= 6) value = 5;
  fix.slider = static_cast<int>(value);
  const std::wstring shown = std::to_wstring(value);
  // Comparing with the canonical form also catches text whose value was in range: "05" becomes "5"
  // and "abc" becomes "0", while "-3" is left as it is.
  if (shown != text) {
    fix.rewrite = true;
    fix.text = shown;
    fix.caret = 1;
  }
  return fix;
}

std::wstring SpokenText(const std::wstring& markedUp) {
  std::wstring plain = GetMarkupPlainText(markedUp);
  TrimWString(plain);
  return plain;
}

PreviewSource ChoosePreviewSource(const std::wstring& text, long selStart, long selEnd) {
  PreviewSource source;
  const long length = static_cast<long>(platform::Utf16Length(text));
  source.restoreStart = selStart;
  source.restoreEnd = selEnd;
  source.text = text;
  // The caret after the last character: the whole text is read, and the caret stays where the
  // user typed, so that what is typed after the preview goes on at the end, not before the
  // first word.
  if (selStart == length && selEnd == length) return source;
  // Past this check selStart lies inside the text, which the substr calls below need, since they
  // throw on a start beyond the end.
  if (selStart < 0 || selStart >= length) {
    source.restoreStart = source.restoreEnd = 0;
    return source;
  }
  const std::u16string units = platform::WideToUtf16(text);
  if (selStart == selEnd) {
    if (selStart == 0) return source;
    const std::wstring tail = platform::Utf16ToWide(std::u16string_view(units).substr(selStart));
    // A tail holding only markup or blanks speaks nothing, so the whole text set above stays; the
    // caret is restored where it was either way.
    if (!SpokenText(tail).empty()) source.text = tail;
    return source;
  }
  const long from = std::min(selStart, selEnd);
  // The end is capped at the length: a selection from 2 to 99 in ten units reads units 2 to 9.
  const long to = std::min(std::max(selStart, selEnd), length);
  const std::wstring selected =
      platform::Utf16ToWide(std::u16string_view(units).substr(from, to - from));
  source.fromSelection = true;
  if (!selected.empty()) {
    source.text = selected;
  } else {
    source.restoreStart = source.restoreEnd = 0;
  }
  return source;
}

std::wstring ConversionBaseName(const std::wstring& markedUp) {
  std::wstring plain = GetMarkupPlainText(markedUp);
  const std::u16string units = platform::WideToUtf16(plain);
  // Because the cut comes first, the name can end up shorter than five characters, or empty, once
  // the forbidden ones are gone.
  if (units.size() > 5) plain = platform::Utf16ToWide(std::u16string_view(units).substr(0, 5));
  RemoveInvalidFileNameChars(plain);
  return plain;
}

std::wstring CutToLimit(const std::wstring& text, int limit) {
  // A negative limit means no limit.
  if (limit < 0 || platform::Utf16Length(text) <= static_cast<std::size_t>(limit)) return text;
  return std::wstring(platform::Utf16Prefix(text, static_cast<std::size_t>(limit)));
}

std::wstring RemoveControlCharacters(std::wstring text) {
  // The string is compacted in place: the write position never passes the character being read,
  // since each one writes back at most one, and the resize drops the leftover tail.
  std::size_t kept = 0;
  for (const wchar_t c : text) {
    // This test must come before the next, whose ranges also cover the vertical tab, form feed and
    // 0x85 and would delete them instead of breaking the line.
    if (c == L'\v' || c == L'\f' || c == 0x85 || c == 0x2028 || c == 0x2029) {
      text[kept++] = L'\n';
    } else if ((c < 0x20 && c != L'\t' && c != L'\r' && c != L'\n') || (c >= 0x7F && c <= 0x9F)) {
      continue;
    } else {
      text[kept++] = c;
    }
  }
  text.resize(kept);
  return text;
}
