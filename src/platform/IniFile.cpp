/*
 * Turns an INI text into a list of lines, finds keys by scanning that list and joins the list into
 * bytes again. A profile read loads and parses the file on every call, with nothing cached in
 * between, then cuts the value or takes its leading number. A profile write holds one
 * FileWriteLock from the read to the replacement, so no writer that honours the lock can slip a
 * change in between. The narrow overloads convert their arguments and go through the wide ones.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cwctype>

#include "platform/AtomicFile.h"
#include "platform/Unicode.h"

namespace platform {
namespace {

std::wstring_view Trim(std::wstring_view text) {
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Case folding from the Unicode tables, not from the process's LC_CTYPE: under "C" towlower
// leaves every non-ASCII letter alone, so one file would read differently in two locales.
wint_t FoldCase(wchar_t c) {
  // Made once and kept for the life of the process; if the locale cannot be had, the process's own
  // rules are used instead.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  const auto wc = static_cast<wint_t>(c);
  return unicode ? towlower_l(wc, unicode) : std::towlower(wc);
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The name of a "[name]" line, or nothing for other lines.
std::optional<std::wstring_view> SectionName(std::wstring_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != L'[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t close = line.find(L']');
  // Text after the bracket is ignored, and a header that lacks it still counts: "[main" names the
  // section main.
  return Trim(close == std::wstring_view::npos ? line : line.substr(0, close));
}

// Reading trims a value and takes one pair of quotes off it: a value that would lose blanks at
// its ends (a folder named with one) or its own quotes is written inside a pair, so what is read
// back is what was set.
std::wstring StoredValue(std::wstring_view value) {
  // A value that is itself "a" with its quotes is stored as ""a"", and SplitKey takes only the
  // outer pair off again.
  const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                      (value.front() == L'"' || value.front() == L'\'');
  if (Trim(value).size() == value.size() && !quoted) return std::wstring(value);
  return L"\"" + std::wstring(value) + L"\"";
}

// Splits at the first equals sign, so "a=b=c" gives key a and value b=c. Both views point into the
// line and last only as long as its text does. A semicolon has no special meaning here: "; a=b" is
// an entry whose key is "; a".
bool SplitKey(std::wstring_view line, std::wstring_view& key, std::wstring_view& value) {
  const std::size_t equals = line.find(L'=');
  if (equals == std::wstring_view::npos) return false;
  key = Trim(line.substr(0, equals));
  value = Trim(line.substr(equals + 1));
  // The length test keeps a value that is one lone quote character from being taken as a pair.
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == L'"' || value.front() == L'\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return true;
}

// A missing file reads as empty; a file that exists but cannot be read is an error.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& exists) {
  exists = false;
  // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  exists = true;
  char chunk[16384];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok;
}

std::wstring Cut(std::wstring value, std::size_t bufferChars) {
  // One unit is held back for the terminating null of a real buffer; size 0 must leave first, as 0
  // - 1 would wrap to the largest size_t.
  if (bufferChars == 0) return {};
  value.resize(Utf16Prefix(value, bufferChars - 1).size());
  return value;
}

// Nothing when no digit follows the optional sign.
std::optional<long long> ParseLeadingNumber(std::wstring_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() < L'0' || text.front() > L'9') return std::nullopt;
  long long value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    // The bound is tested before each step, so the value stays below 10 * 2^40 and cannot
    // overflow; further digits are passed over.
    if (value < (1LL << 40)) value = value * 10 + (c - L'0');
  }
  return negative ? -value : value;
}

// Splits text at CR LF, LF or a lone CR; calls add(start, length, lineBreak) for each line.
template <typename Char, typename Add>
void SplitLines(std::basic_string_view<Char> text, Add add) {
  // A break at the very end starts no extra line: "a\nb\n" gives two lines, and "a\nb" gives two
  // with an empty break on the last.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != Char('\r') && text[end] != Char('\n')) ++end;
    if (end == text.size()) {
      add(start, end - start, L"");
      return;
    }
    const bool crlf =
        text[end] == Char('\r') && end + 1 < text.size() && text[end + 1] == Char('\n');
    add(start, end - start, crlf ? L"\r\n" : text[end] == Char('\r') ? L"\r" : L"\n");
    start = end + (crlf ? 2 : 1);
  }
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  bool firstBreak = true;
  const auto noteBreak = [&](const wchar_t* lineBreak) {
    // Only the first real break sets the style for added lines; a text without one keeps the
    // default LF.
    if (firstBreak && *lineBreak != L'\0') {
      ini._lineBreak = lineBreak;
      firstBreak = false;
    }
  };
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    ini._utf16 = true;
    const std::wstring text = Utf16LeBytesToWide(bytes.substr(2));
    SplitLines<wchar_t>(text, [&](std::size_t start, std::size_t length, const wchar_t* lineBreak) {
      // These lines hold no raw bytes, so they are marked changed from the start and Serialize
      // encodes them from their text.
      ini._lines.push_back({{}, text.substr(start, length), true, lineBreak});
      noteBreak(lineBreak);
    });
    return ini;
  }
  // The mark has to go before the split: left in place, it would stand ahead of the bracket and
  // hide a header on the first line.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    ini._utf8Mark = true;
    bytes.remove_prefix(3);
  }
  SplitLines<char>(bytes, [&](std::size_t start, std::size_t length, const wchar_t* lineBreak) {
    const std::string_view raw = bytes.substr(start, length);
    ini._lines.push_back({std::string(raw), Utf8ToWideString(raw), false, lineBreak});
    noteBreak(lineBreak);
  });
  return ini;
}

// Every section of the name is searched in turn, so a key missing from the first can be found in a
// later one. Entries above the first header belong to no section and are never matched. When no
// line holds the key the result is empty, and Set works out the place for a new one itself.
std::optional<std::size_t> IniFile::FindKey(std::wstring_view section,
                                            std::wstring_view key) const {
  bool inSection = false;
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    if (const auto name = SectionName(_lines[i].text)) {
      inSection = SameNoCase(*name, Trim(section));
      continue;
    }
    std::wstring_view lineKey;
    std::wstring_view value;
    if (inSection && SplitKey(_lines[i].text, lineKey, value) && SameNoCase(lineKey, Trim(key))) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> IniFile::Get(std::wstring_view section, std::wstring_view key) const {
  const auto line = FindKey(section, key);
  if (!line) return std::nullopt;
  std::wstring_view lineKey;
  std::wstring_view value;
  // The result needs no check: FindKey returned this line because the same split succeeded on it.
  SplitKey(_lines[*line].text, lineKey, value);
  return std::wstring(value);
}

bool IniFile::Set(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  // An equals sign in a key or a closing bracket in a section would end the name early when read
  // back. The test comes before any change, so a refusal leaves the lines as they were.
  if (value.find_first_of(L"\r\n") != std::wstring_view::npos ||
      key.find_first_of(L"\r\n=") != std::wstring_view::npos ||
      section.find_first_of(L"\r\n]") != std::wstring_view::npos) {
    return false;
  }
  const std::wstring entry = std::wstring(Trim(key)) + L"=" + StoredValue(value);
  if (const auto line = FindKey(section, key)) {
    // The key keeps the spelling the file gave it.
    std::wstring_view storedKey;
    std::wstring_view oldValue;
    SplitKey(_lines[*line].text, storedKey, oldValue);
    // The new text is complete before it is assigned, which matters because storedKey points into
    // the text being replaced.
    _lines[*line].text = std::wstring(storedKey) + L"=" + StoredValue(value);
    _lines[*line].changed = true;
    return true;
  }
  // After the last non-blank line of the first section of that name.
  std::optional<std::size_t> insertAt;
  bool inSection = false;
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    if (const auto name = SectionName(_lines[i].text)) {
      if (insertAt) break;
      inSection = SameNoCase(*name, Trim(section));
      if (inSection) insertAt = i + 1;
      continue;
    }
    // Blank lines before the next header stay below the new key: for "[a]", "x=1", "", "[b]" the
    // place moves from 1 to 2 and the entry goes in ahead of the blank line.
    if (inSection && !Trim(_lines[i].text).empty()) insertAt = i + 1;
  }
  if (insertAt) {
    InsertLine(*insertAt, entry);
    return true;
  }
  // No section has this name, so its header and the entry go at the end, in that order.
  InsertLine(_lines.size(), L"[" + std::wstring(Trim(section)) + L"]");
  InsertLine(_lines.size(), entry);
  return true;
}

void IniFile::InsertLine(std::size_t at, std::wstring text) {
  // Without this the new line would run on from a last line that had no break.
  if (at > 0 && _lines[at - 1].lineBreak.empty()) _lines[at - 1].lineBreak = _lineBreak;
  _lines.insert(_lines.begin() + static_cast<std::ptrdiff_t>(at),
                {{}, std::move(text), true, _lineBreak});
}

std::string IniFile::Serialize() const {
  if (_utf16) {
    std::wstring text;
    for (const Line& line : _lines) text += line.text + line.lineBreak;
    return "\xFF\xFE" + WideToUtf16LeBytes(text);
  }
  std::string bytes = _utf8Mark ? "\xEF\xBB\xBF" : "";
  for (const Line& line : _lines) {
    // Raw bytes are used for untouched lines, so even bytes that are not valid UTF-8 survive a
    // rewrite.
    bytes += line.changed ? WideToUtf8String(line.text) : line.raw;
    bytes += WideToUtf8String(line.lineBreak);
  }
  return bytes;
}

std::wstring GetPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& defaultValue, std::size_t bufferChars,
                                     const std::wstring& file) {
  std::string bytes;
  bool exists = false;
  std::optional<std::wstring> value;
  if (ReadWholeFile(WideToUtf8String(file), bytes, exists) && exists) {
    value = IniFile::Parse(bytes).Get(section, key);
  }
  if (!value) {
    std::wstring_view fallback = defaultValue;
    // Only the end of the default is trimmed; its leading blanks stay, unlike those of a value
    // from the file.
    while (!fallback.empty() && (fallback.back() == L' ' || fallback.back() == L'\t')) {
      fallback.remove_suffix(1);
    }
    value = std::wstring(fallback);
  }
  return Cut(std::move(*value), bufferChars);
}

// The wide call gets the largest size_t, so it cuts nothing and the limit in bytes is applied here
// alone.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferChars,
                                    const std::string& file) {
  // A narrow buffer counts bytes: cut the UTF-8 text, never inside a character.
  std::string value = WideToUtf8String(GetPrivateProfileString(
      Utf8ToWideString(section), Utf8ToWideString(key), Utf8ToWideString(defaultValue),
      static_cast<std::size_t>(-1), Utf8ToWideString(file)));
  if (bufferChars == 0) return {};
  if (value.size() > bufferChars - 1) {
    // Continuation bytes look like 10xxxxxx: for "aé" (61 C3 A9) and a buffer of 3 the cut starts
    // at 2, finds A9, steps back to 1 and leaves "a".
    std::size_t cut = bufferChars - 1;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
  }
  return value;
}

int GetPrivateProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                         const std::wstring& file) {
  std::string bytes;
  bool exists = false;
  if (!ReadWholeFile(WideToUtf8String(file), bytes, exists) || !exists) return defaultValue;
  const auto value = IniFile::Parse(bytes).Get(section, key);
  const auto number = value ? ParseLeadingNumber(*value) : std::nullopt;
  // The cast keeps the low 32 bits, so "4294967295" reads as -1.
  return number ? static_cast<int>(*number) : defaultValue;
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
  return GetPrivateProfileInt(Utf8ToWideString(section), Utf8ToWideString(key), defaultValue,
                              Utf8ToWideString(file));
}

bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key,
                               const std::wstring& value, const std::wstring& file) {
  // The lock must come before the read: a text read earlier could be out of date by the time it is
  // replaced.
  FileWriteLock lock(WideToUtf8String(file));
  std::string bytes;
  if (!lock.Locked() || !lock.Read(bytes)) return false;
  IniFile ini = IniFile::Parse(bytes);
  // A refused Set ends the expression before Replace, so the file is left untouched.
  return ini.Set(section, key, value) && lock.Replace(ini.Serialize());
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
  return WritePrivateProfileString(Utf8ToWideString(section), Utf8ToWideString(key),
                                   Utf8ToWideString(value), Utf8ToWideString(file));
}

}  // namespace platform
