#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One INI text with the profile-string rules: lines end at CR LF, LF or a lone CR, sections and
// keys match without regard to case, the first section and key of a name that holds the key
// wins, values are trimmed of blanks and of one pair of enclosing quotes. Lines the program does
// not change are written back byte for byte, in the encoding they were read in (UTF-8, or UTF-16LE
// with its byte-order mark).
class IniFile {
 public:
  static IniFile Parse(std::string_view bytes);

  std::optional<std::wstring> Get(std::wstring_view section, std::wstring_view key) const;
  // False for a value holding a line break, which would turn into lines of its own.
  bool Set(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  std::string Serialize() const;

 private:
  struct Line {
    std::string raw;  // the bytes read, for lines written back unchanged (UTF-8 files)
    std::wstring text;
    bool changed = false;
    std::wstring lineBreak;  // CR LF, LF or a lone CR as read; empty for a last line without one
  };
  // Index of the line holding the key, or of the section header to add it under.
  std::optional<std::size_t> FindKey(std::wstring_view section, std::wstring_view key) const;
  // Adds a line before `at`; the line before it gets a line break if it had none.
  void InsertLine(std::size_t at, std::wstring text);

  std::vector<Line> _lines;
  bool _utf16 = false;
  bool _utf8Mark = false;
  std::wstring _lineBreak = L"\n";  // for new lines: the file's first line break
};

// The profile functions over files (paths UTF-8 or wide). A missing file, section or key gives
// the default; a value is cut to bufferChars - 1 as a buffer of that size holds it (UTF-16 code
// units for wide text, bytes for narrow). An integer read also gives the default for an empty
// value or one without digits after its sign. Every write rereads the file, changes one key
// and replaces the file atomically, under the file's write lock, which writers in other
// processes honour too. A file that exists but cannot be read is never replaced.
std::wstring GetPrivateProfileString(const std::wstring& section, const std::wstring& key,
                                     const std::wstring& defaultValue, std::size_t bufferChars,
                                     const std::wstring& file);
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, std::size_t bufferChars,
                                    const std::string& file);
int GetPrivateProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                         const std::wstring& file);
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& file);
bool WritePrivateProfileString(const std::wstring& section, const std::wstring& key,
                               const std::wstring& value, const std::wstring& file);
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& file);

}  // namespace platform
