#include "tts/SpeechMarkup.h"

#include "base/FormatUtil.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace {

constexpr std::wstring_view kBreak = L"[break=";
constexpr std::wstring_view kAudio = L"[audio=";
constexpr std::wstring_view kNumber = L"[number=";
constexpr std::wstring_view kValue = L"[value=";
constexpr std::wstring_view kTel = L"[tel=";
constexpr std::wstring_view kReading = L"[=";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The value of a complete tag ("[prefix" value "]").
std::wstring_view TagValue(std::wstring_view tag, std::wstring_view prefix) {
  return tag.substr(prefix.size(), tag.size() - prefix.size() - 1);
}

// The spoken value of a number, value or telephone tag; false for every other tag.
bool SpokenTagValue(std::wstring_view tag, std::wstring_view& value) {
  for (std::wstring_view prefix : {kNumber, kValue, kTel}) {
    if (StartsWith(tag, prefix)) {
      value = TagValue(tag, prefix);
      return true;
    }
  }
  return false;
}

// The first ']' after every position, in one backward sweep (npos when none), so that walks
// over long texts full of '[' never rescan.
std::vector<std::size_t> NextClosings(const std::wstring& text) {
  std::vector<std::size_t> next(text.size() + 1, std::wstring::npos);
  for (std::size_t i = text.size(); i-- > 0;) {
    next[i] = text[i] == L']' ? i : next[i + 1];
  }
  return next;
}

// The SSML of one tag appended to `out`, or false (with `out` as it was) when the tag stays as
// written. Appending in place keeps a long text's thousands of tags from making a string each.
bool AppendReplacement(std::wstring_view tag, bool single, const ISsmlCatalog& catalog,
                       std::vector<std::string>& effectIds, std::wstring& out) {
  const wchar_t q = single ? L'\'' : L'"';
  if (StartsWith(tag, kBreak)) {
    out += L"<break time=";
    out += q;
    out += TagValue(tag, kBreak);
    out += L"ms";
    out += q;
    out += L"/>";
    return true;
  }
  if (StartsWith(tag, kAudio)) {
    const std::string id = platform::WideToUtf8String(TagValue(tag, kAudio));
    if (std::find(effectIds.begin(), effectIds.end(), id) == effectIds.end()) {
      effectIds.push_back(id);
    }
    std::string path;
    if (!catalog.FindAudioEffectPath(id, path)) return false;
    // The address comes from the service, not from the escaped user text: a query string's
    // '&' or a quote would otherwise break the attribute or the whole request.
    std::wstring address = platform::Utf8ToWideString(path);
    EscapeXmlText(address);
    out += single ? L"<audio src='" : L"<soundEvent src=\"";
    out += address;
    out += single ? L"'/>" : L"\"/>";
    return true;
  }
  struct SayAs {
    std::wstring_view prefix;
    std::wstring_view single;
    std::wstring_view dbl;
  };
  static constexpr SayAs kSayAs[] = {{kNumber, L"number_digit", L"digits"},
                                     {kValue, L"cardinal", L"cardinal"},
                                     {kTel, L"telephone", L"telephone"}};
  for (const SayAs& s : kSayAs) {
    if (!StartsWith(tag, s.prefix)) continue;
    out += L"<say-as interpret-as=";
    out += q;
    out += single ? s.single : s.dbl;
    out += q;
    out += L'>';
    out += TagValue(tag, s.prefix);
    out += L"</say-as>";
    return true;
  }
  return false;
}

// The start of the character that ends at `last`: the text is escaped before conversion, so
// a reading after '&' follows the ';' of "&amp;", and the whole entity is the character.
std::size_t CharacterStart(const std::wstring& text, std::size_t last) {
  if (text[last] != L';') return last;
  for (std::wstring_view entity : {L"&amp;", L"&lt;", L"&gt;", L"&quot;", L"&apos;"}) {
    const std::size_t size = entity.size();
    if (last + 1 >= size && std::wstring_view(text).substr(last + 1 - size, size) == entity) {
      return last + 1 - size;
    }
  }
  return last;
}

bool AppendReading(std::wstring_view ch, std::wstring_view tag, bool single, std::wstring& out) {
  const std::wstring_view raw = TagValue(tag, kReading);
  // An empty reading has no tone to split off; it is left for the user to see.
  if (raw.empty()) return false;
  // A syllable without a tone comes back with the neutral tone 5, so the last character is
  // always the tone digit the single-quoted dialect splits off.
  const std::wstring reading = PinyinToneMarkToNumber(std::wstring(raw));
  if (single) {
    out += L"<phoneme alphabet='sapi' ph='";
    out.append(reading, 0, reading.size() - 1);
    out += L' ';
    out += reading.back();
    out += L"'>";
  } else {
    out += L"<phoneme alphabet=\"py\" ph=\"";
    out += reading;
    out += L"\">";
  }
  out += ch;
  out += L"</phoneme>";
  return true;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> PairMarkupBrackets(const std::wstring& text) {
  // Taking the openings from the last one, each with the first free closing after it, pairs
  // exactly as a stack does from the front; the stack needs one pass instead of a rescan of
  // the closings for every opening.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'[') {
      open.push_back(i);
    } else if (text[i] == L']' && !open.empty()) {
      pairs.emplace_back(open.back(), i);
      open.pop_back();
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

int MarkupDialectOf(const ISsmlCatalog& catalog, const std::wstring& voiceId) {
  int isType = 0;
  if (!catalog.FindAnchorType(platform::WideToUtf8String(voiceId), isType)) return 0;
  return isType;
}

void ConvertMarkupToSsml(std::wstring& text, std::vector<std::string>& effectIds,
                         const std::wstring& voiceId, const ISsmlCatalog& catalog) {
  ConvertMarkupToSsmlForDialect(text, effectIds, MarkupDialectOf(catalog, voiceId), catalog);
}

void ConvertMarkupToSsmlForDialect(std::wstring& text, std::vector<std::string>& effectIds,
                                   int anchorType, const ISsmlCatalog& catalog) {
  // One pass over the tags in text order. Equal tags give equal elements, as a replace-all of
  // each distinct tag would, without one pass over the whole text per distinct tag. A tag
  // inside a converted tag, and a reading whose character a converted tag already took, stay
  // as written.
  const bool single = anchorType == 1;
  const auto pairs = PairMarkupBrackets(text);
  if (pairs.empty()) return;
  std::wstring out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t copied = 0;
  for (const auto& [open, close] : pairs) {
    if (open < copied) continue;
    const std::wstring_view tag(text.data() + open, close - open + 1);
    std::size_t from = open;
    const bool reading = StartsWith(tag, kReading);
    if (reading) {
      if (open == 0) continue;
      from = CharacterStart(text, open - 1);
      if (from < copied) continue;
    }
    const std::size_t kept = out.size();
    out.append(text, copied, from - copied);
    const bool converted =
        reading
            ? AppendReading(std::wstring_view(text.data() + from, open - from), tag, single, out)
            : AppendReplacement(tag, single, catalog, effectIds, out);
    if (!converted) {
      out.resize(kept);
      continue;
    }
    copied = close + 1;
  }
  out.append(text, copied, std::wstring::npos);
  text = std::move(out);
}

std::wstring GetMarkupPlainText(const std::wstring& text) {
  const std::vector<std::size_t> next = NextClosings(text);
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t close = text[i] == L'[' ? next[i + 1] : std::wstring::npos;
    if (close == std::wstring::npos) {
      out += text[i++];
      continue;
    }
    std::wstring_view value;
    if (SpokenTagValue(std::wstring_view(text.data() + i, close - i + 1), value)) out += value;
    i = close + 1;
  }
  return out;
}

std::wstring TruncateMarkupText(const std::wstring& text, std::size_t count) {
  const std::vector<std::size_t> next = NextClosings(text);
  std::wstring out;
  std::size_t spoken = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t close = text[i] == L'[' ? next[i + 1] : std::wstring::npos;
    if (close != std::wstring::npos) {
      const std::wstring_view tag(text.data() + i, close - i + 1);
      out += tag;
      std::wstring_view value;
      if (SpokenTagValue(tag, value)) spoken += platform::Utf16Length(value);
      i = close + 1;
      if (spoken >= count) break;
      continue;
    }
    if (spoken >= count) break;
    // A character outside the BMP counts two units and is never cut in half.
    out += text[i];
    spoken += platform::Utf16Length(std::wstring_view(text.data() + i, 1));
    ++i;
  }
  return out;
}

std::wstring RemoveNestedMarkup(const std::wstring& text) {
  const auto pairs = PairMarkupBrackets(text);
  std::wstring out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t outerClose = 0;
  bool haveOuter = false;
  for (const auto& [open, close] : pairs) {
    if (haveOuter && close < outerClose) continue;
    haveOuter = true;
    outerClose = close;
    const std::size_t innerOpen = text.find(L'[', open + 1);
    if (innerOpen == std::wstring::npos || innerOpen >= close) continue;
    const std::size_t innerClose = text.rfind(L']', close - 1);
    if (innerClose == std::wstring::npos || innerClose < innerOpen) continue;
    out.append(text, copied, innerOpen - copied);
    copied = innerClose + 1;
  }
  if (copied == 0) return text;
  out.append(text, copied, std::wstring::npos);
  return out;
}

namespace {

// How many characters escaping adds for each ASCII character.
constexpr auto kEscapeExtra = [] {
  std::array<unsigned char, 128> extra{};
  extra['&'] = 4;
  extra['"'] = 5;
  extra['\''] = 5;
  extra['<'] = 3;
  extra['>'] = 3;
  return extra;
}();

std::size_t EscapeExtra(wchar_t c) {
  return static_cast<std::uint32_t>(c) < 128 ? kEscapeExtra[static_cast<std::size_t>(c)] : 0;
}

wchar_t* Put(wchar_t* at, std::wstring_view entity) {
  return std::copy(entity.begin(), entity.end(), at);
}

}  // namespace

void EscapeXmlText(std::wstring& text) {
  std::size_t extra = 0;
  for (wchar_t c : text) extra += EscapeExtra(c);
  if (extra == 0) return;
  std::wstring out(text.size() + extra, L'\0');
  wchar_t* at = out.data();
  for (wchar_t c : text) {
    if (EscapeExtra(c) == 0) {
      *at++ = c;
      continue;
    }
    switch (c) {
      case L'&':
        at = Put(at, L"&amp;");
        break;
      case L'"':
        at = Put(at, L"&quot;");
        break;
      case L'\'':
        at = Put(at, L"&apos;");
        break;
      case L'<':
        at = Put(at, L"&lt;");
        break;
      default:
        at = Put(at, L"&gt;");
        break;
    }
  }
  text = std::move(out);
}

bool IsMarkupNumber(const std::wstring& text) {
  if (text.empty()) return false;
  bool dot = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') continue;
    if (i == 0 && (c == L'+' || c == L'-')) continue;
    if (c == L'.' && !dot && i != 0 && i + 1 != text.size()) {
      dot = true;
      continue;
    }
    return false;
  }
  return true;
}

std::wstring MakeNumberReadingTag(const std::wstring& choice, const std::wstring& number) {
  if (choice == L"1") return std::wstring(kNumber) + number + L"]";
  if (choice == L"2") return std::wstring(kValue) + number + L"]";
  return std::wstring(kTel) + number + L"]";
}

std::wstring MakeBreakTag(const std::wstring& milliseconds) {
  return std::wstring(kBreak) + milliseconds + L"]";
}

std::wstring MakeAudioTag(const std::wstring& effectId) {
  return std::wstring(kAudio) + effectId + L"]";
}
