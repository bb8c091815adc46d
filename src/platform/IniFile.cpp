#include "platform/IniFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <mutex>

#include "platform/AtomicFile.h"
#include "platform/Unicode.h"

namespace platform {
namespace {

std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

std::wstring_view Trim(std::wstring_view text) {
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The name of a "[name]" line, or nothing for other lines.
std::optional<std::wstring_view> SectionName(std::wstring_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != L'[') return std::nullopt;
  line.remove_prefix(1);
  const std::size_t close = line.find(L']');
  return Trim(close == std::wstring_view::npos ? line : line.substr(0, close));
}

bool SplitKey(std::wstring_view line, std::wstring_view& key, std::wstring_view& value) {
  const std::size_t equals = line.find(L'=');
  if (equals == std::wstring_view::npos) return false;
  key = Trim(line.substr(0, equals));
  value = Trim(line.substr(equals + 1));
  if (value.size() >= 2 && value.front() == value.back() &&
      (value.front() == L'"' || value.front() == L'\'')) {
    value = value.substr(1, value.size() - 2);
  }
  return true;
}

// A missing file reads as empty; a file that exists but cannot be read is an error.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool& exists) {
  exists = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
  if (bufferChars == 0) return {};
  if (value.size() > bufferChars - 1) value.resize(bufferChars - 1);
  return value;
}

long long ParseLeadingNumber(std::wstring_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    if (value < (1LL << 40)) value = value * 10 + (c - L'0');
  }
  return negative ? -value : value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  std::wstring text;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    ini._utf16 = true;
    text = Utf16LeBytesToWide(bytes.substr(2));
  } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    ini._utf8Mark = true;
    bytes.remove_prefix(3);
  }
  if (ini._utf16) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(L'\n', start);
      const bool last = end == std::wstring::npos;
      if (last) end = text.size();
      std::wstring line = text.substr(start, end - start);
      if (!line.empty() && line.back() == L'\r') {
        line.pop_back();
        ini._crlf = true;
      }
      ini._lines.push_back({{}, std::move(line), true});
      ini._finalLineBreak = !last;
      start = end + 1;
    }
    return ini;
  }
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = bytes.size();
    std::string_view raw = bytes.substr(start, end - start);
    if (!raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      ini._crlf = true;
    }
    ini._lines.push_back({std::string(raw), Utf8ToWideString(raw), false});
    ini._finalLineBreak = !last;
    start = end + 1;
  }
  return ini;
}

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
  SplitKey(_lines[*line].text, lineKey, value);
  return std::wstring(value);
}

bool IniFile::Set(std::wstring_view section, std::wstring_view key, std::wstring_view value) {
  if (value.find_first_of(L"\r\n") != std::wstring_view::npos ||
      key.find_first_of(L"\r\n=") != std::wstring_view::npos ||
      section.find_first_of(L"\r\n]") != std::wstring_view::npos) {
    return false;
  }
  const std::wstring entry = std::wstring(Trim(key)) + L"=" + std::wstring(value);
  if (const auto line = FindKey(section, key)) {
    // The key keeps the spelling the file gave it.
    std::wstring_view storedKey;
    std::wstring_view oldValue;
    SplitKey(_lines[*line].text, storedKey, oldValue);
    _lines[*line] = {{}, std::wstring(storedKey) + L"=" + std::wstring(value), true};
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
    if (inSection && !Trim(_lines[i].text).empty()) insertAt = i + 1;
  }
  if (insertAt) {
    _lines.insert(_lines.begin() + static_cast<std::ptrdiff_t>(*insertAt), {{}, entry, true});
    if (*insertAt == _lines.size() - 1) _finalLineBreak = true;
    return true;
  }
  _lines.push_back({{}, L"[" + std::wstring(Trim(section)) + L"]", true});
  _lines.push_back({{}, entry, true});
  _finalLineBreak = true;
  return true;
}

std::string IniFile::Serialize() const {
  const wchar_t* lineBreak = _crlf ? L"\r\n" : L"\n";
  if (_utf16) {
    std::wstring text;
    for (std::size_t i = 0; i < _lines.size(); ++i) {
      text += _lines[i].text;
      if (i + 1 < _lines.size() || _finalLineBreak) text += lineBreak;
    }
    return "\xFF\xFE" + WideToUtf16LeBytes(text);
  }
  std::string bytes = _utf8Mark ? "\xEF\xBB\xBF" : "";
  const std::string lineBreakBytes = WideToUtf8String(lineBreak);
  for (std::size_t i = 0; i < _lines.size(); ++i) {
    bytes += _lines[i].changed ? WideToUtf8String(_lines[i].text) : _lines[i].raw;
    if (i + 1 < _lines.size() || _finalLineBreak) bytes += lineBreakBytes;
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
    while (!fallback.empty() && (fallback.back() == L' ' || fallback.back() == L'\t')) {
      fallback.remove_suffix(1);
    }
    value = std::wstring(fallback);
  }
  return Cut(std::move(*value), bufferChars);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferChars,
                                    const std::string& file) {
  // A narrow buffer counts bytes: cut the UTF-8 text, never inside a character.
  std::string value = WideToUtf8String(GetPrivateProfileString(
      Utf8ToWideString(section), Utf8ToWideString(key), Utf8ToWideString(defaultValue),
      static_cast<std::size_t>(-1), Utf8ToWideString(file)));
  if (bufferChars == 0) return {};
  if (value.size() > bufferChars - 1) {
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
  if (!value) return defaultValue;
  return static_cast<int>(ParseLeadingNumber(*value));
}

int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file) {
  return GetPrivateProfileInt(Utf8ToWideString(section), Utf8ToWideString(key), defaultValue,
                              Utf8ToWideString(file));
}

bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key,
                               const std::wstring& value, const std::wstring& file) {
  const std::string path = WideToUtf8String(file);
  std::lock_guard<std::mutex> guard(WriteLock());
  std::string bytes;
  bool exists = false;
  if (!ReadWholeFile(path, bytes, exists)) return false;
  IniFile ini = IniFile::Parse(bytes);
  if (!ini.Set(section, key, value)) return false;
  return WriteFileAtomically(path, ini.Serialize());
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file) {
  return WritePrivateProfileString(Utf8ToWideString(section), Utf8ToWideString(key),
                                   Utf8ToWideString(value), Utf8ToWideString(file));
}

}  // namespace platform
