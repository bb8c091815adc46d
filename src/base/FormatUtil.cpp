/*
 * Formats sizes, durations and form values as text, fits a picture into a box, strips tags and
 * converts pinyin between tone digits and tone marks. The functions are independent of each other
 * except for shared helpers: OneDecimal serves the larger file sizes, RoundToInt the rectangle,
 * and kToneTable both pinyin directions. Nothing is kept between calls but a lookup list that
 * PinyinToneMarkToNumber builds once.
 */
#include "base/FormatUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/TextUtil.h"

std::string UrlEncode(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    // A plain char may be negative, which would break the range tests and the kHex index below.
    // The byte 0xC3 becomes "%C3".
    const auto b = static_cast<unsigned char>(ch);
    const bool alnum = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    if (alnum || std::string_view("-_.~=!@").find(ch) != std::string_view::npos) {
      out += ch;
    } else if (b == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

namespace {

// One decimal, independent of the process's numeric locale, without a ".0" on whole values.
std::wstring OneDecimal(double value, const wchar_t* unit) {
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 1);
  std::string text(buf, result.ptr);
  // With exactly one decimal, ".0" can only stand at the end: "2.0" becomes "2", while "10.5"
  // stays.
  if (text.find(".0") != std::string::npos) text.resize(text.size() - 2);
  return std::wstring(text.begin(), text.end()) + unit;
}

}  // namespace

std::wstring FormatFileSize(int64_t bytes) {
  if (bytes <= 9) return L"0K";
  if (bytes < 1024) return std::to_wstring(bytes) + L"B";
  // Whole division rounds down, so 2047 bytes show as "1K". The M and G forms round to the nearest
  // tenth instead, so one byte short of 1 GiB shows as "1024M".
  if (bytes < 1048576) return std::to_wstring(bytes / 1024) + L"K";
  if (bytes < 1073741824) return OneDecimal(static_cast<double>(bytes) / 1048576.0, L"M");
  return OneDecimal(static_cast<double>(bytes) / 1073741824.0, L"G");
}

std::wstring FormatDuration(int32_t seconds) {
  std::wstring out;
  const int s = seconds;
  if (s < 60) {
    FormatWString(out, L"%d秒", s);
  } else if (s < 3600) {
    const int m = s / 60;
    const int r = s % 60;
    if (r > 0) {
      FormatWString(out, L"%d分%d秒", m, r);
    } else {
      FormatWString(out, L"%d分", m);
    }
  } else {
    const int h = s / 3600;
    const int q = s % 3600;
    const int m = q / 60;
    const int r = q % 60;
    // Zero seconds are left out, but zero minutes are kept when seconds follow: 3600 gives "1小时",
    // 3660 "1小时1分" and 3601 "1小时0分1秒".
    if (q == 0) {
      FormatWString(out, L"%d小时", h);
    } else if (r > 0) {
      FormatWString(out, L"%d小时%d分%d秒", h, m, r);
    } else {
      FormatWString(out, L"%d小时%d分", h, m);
    }
  }
  return out;
}

int32_t RoundToInt(double value) {
  // Adding or taking a half before cutting toward zero sends 2.5 to 3 and -2.5 to -3.
  const double r = value > 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
  // Converting NaN or an out-of-range double to int is undefined; clamp instead.
  if (std::isnan(r)) return 0;
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

void CalcCenteredFitRect(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth,
                         int32_t boxHeight, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom) {
  if (sourceWidth <= 0 || sourceHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) {
    left = top = right = bottom = 0;
    return;
  }
  const double aspect = static_cast<double>(sourceWidth) / sourceHeight;
  // Starts from the full box height, then narrows to the box width, then to the source height.
  // Checking the height alone prevents enlarging, because the aspect ratio ties the width to it. A
  // 100x50 source in a 400x400 box goes from 800x400 to 400x200 to 100x50, giving left 150, top
  // 175, right 250, bottom 225.
  double h = boxHeight;
  double w = h * aspect;
  if (boxWidth < w) {
    w = boxWidth;
    h = w / aspect;
  }
  if (h > sourceHeight) {
    h = sourceHeight;
    w = h * aspect;
  }
  left = RoundToInt((boxWidth - w) / 2);
  top = RoundToInt((boxHeight - h) / 2);
  right = RoundToInt(left + w);
  bottom = RoundToInt(top + h);
}

void RemoveMarkupTags(std::string& text) {
  std::vector<std::size_t> opens;
  std::vector<std::size_t> closes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') opens.push_back(i);
    if (text[i] == '>') closes.push_back(i);
  }
  // Pair from the last '<' backwards, each taking the first free '>' after it. Nested ranges
  // are removed as their union.
  std::vector<bool> taken(closes.size(), false);
  // Bytes are marked first and dropped in one pass later, so the stored positions stay valid. In
  // "<<b>x" the second '<' takes the only '>', the first stays, and "<x" is left.
  std::vector<bool> erase(text.size(), false);
  for (auto it = opens.rbegin(); it != opens.rend(); ++it) {
    for (std::size_t k = 0; k < closes.size(); ++k) {
      if (closes[k] > *it && !taken[k]) {
        taken[k] = true;
        std::fill(erase.begin() + static_cast<std::ptrdiff_t>(*it),
                  erase.begin() + static_cast<std::ptrdiff_t>(closes[k]) + 1, true);
        break;
      }
    }
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!erase[i]) out += text[i];
  }
  text = std::move(out);
}

namespace {

struct ToneRow {
  wchar_t plain;
  wchar_t marked[5];  // tones 1 to 5
};

// Row order matters: PinyinNumberToToneMark marks the first row whose letter occurs, so a, o and e
// go before i, u and ü, and it also picks rows by index. The fifth column holds the unmarked
// letter for the neutral tone.
constexpr ToneRow kToneTable[] = {
    {L'a', {L'ā', L'á', L'ǎ', L'à', L'a'}}, {L'o', {L'ō', L'ó', L'ǒ', L'ò', L'o'}},
    {L'e', {L'ē', L'é', L'ě', L'è', L'e'}}, {L'i', {L'ī', L'í', L'ǐ', L'ì', L'i'}},
    {L'u', {L'ū', L'ú', L'ǔ', L'ù', L'u'}}, {L'v', {L'ǖ', L'ǘ', L'ǚ', L'ǜ', L'ü'}},
};

bool IsToneDigit(wchar_t c) { return c >= L'1' && c <= L'5'; }

}  // namespace

std::wstring PinyinNumberToToneMark(const std::wstring& syllable) {
  if (syllable.size() < 2 || !IsToneDigit(syllable.back())) return syllable;
  const int tone = syllable.back() - L'1';
  std::wstring text = syllable.substr(0, syllable.size() - 1);
  for (const ToneRow& row : kToneTable) {
    // Numbered syllables write ü as "v"; both take the ü marks.
    std::size_t pos = text.find(row.plain);
    // npos is the largest size_t, so min picks whichever spelling is present, or the earlier of
    // the two.
    if (row.plain == L'v') pos = std::min(pos, text.find(L'ü'));
    if (pos == std::wstring::npos) continue;
    const ToneRow* mark = &row;
    if (pos + 1 < text.size()) {
      // In "iu" the mark belongs on the u: "liu2" becomes "liú".
      if (row.plain == L'i' && text[pos + 1] == L'u') {
        ++pos;
        mark = &kToneTable[4];
      } else if (row.plain == L'u' && text[pos + 1] == L'i') {
        ++pos;
        mark = &kToneTable[3];
      }
    }
    text[pos] = mark->marked[tone];
    return text;
  }
  // No vowel of the table was found, so only the digit is dropped: "ng2" gives "ng".
  return text;
}

std::wstring PinyinToneMarkToNumber(const std::wstring& syllable) {
  if (syllable.empty() || IsToneDigit(syllable.back())) return syllable;
  struct Marked {
    wchar_t letter;
    wchar_t plain;
    wchar_t digit;
  };
  static const std::vector<Marked> kByCodePoint = [] {
    std::vector<Marked> all;
    for (const ToneRow& row : kToneTable) {
      // Tone 5 is left out because its letters are mostly plain vowels, which would match unmarked
      // syllables.
      for (int t = 0; t < 4; ++t) all.push_back({row.marked[t], row.plain, wchar_t(L'1' + t)});
    }
    std::sort(all.begin(), all.end(),
              [](const Marked& a, const Marked& b) { return a.letter < b.letter; });
    return all;
  }();
  // The first marked letter found decides: in "lǚ" the ǚ is replaced by "v" and its digit goes to
  // the end, giving "lv3".
  for (const Marked& m : kByCodePoint) {
    const std::size_t pos = syllable.find(m.letter);
    if (pos == std::wstring::npos) continue;
    std::wstring text = syllable;
    text[pos] = m.plain;
    return text + m.digit;
  }
  return syllable + L'5';
}
