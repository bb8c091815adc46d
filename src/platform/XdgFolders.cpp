/*
 * Finds the user's home and standard folders from the environment, the password database and
 * user-dirs.dirs. GetHomeFolder is the base for the rest, since the other lookups build their
 * fallbacks on it. GetKnownFolder hands the file's text to ParseUserDirsValue and uses the
 * fallback name when nothing usable comes back. An empty string stands for "not found" throughout.
 */
#include "platform/XdgFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Unicode.h"

namespace platform {
namespace {

std::wstring AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // The XDG rules ignore relative values.
  if (value == nullptr || value[0] != '/') return {};
  return Utf8ToWideString(value);
}

}  // namespace

std::wstring GetHomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return Utf8ToWideString(home);
  }
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // pw_dir points into buffer, so the path is converted before buffer goes; found stays null when
  // the user has no entry, even though the call returns 0.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir != nullptr) {
    return Utf8ToWideString(found->pw_dir);
  }
  return {};
}

std::wstring GetAppDataFolder() {
  std::wstring folder = AbsoluteEnv("XDG_DATA_HOME");
  if (!folder.empty()) return folder;
  const std::wstring home = GetHomeFolder();
  return home.empty() ? std::wstring() : home + L"/.local/share";
}

std::wstring ParseUserDirsValue(std::string_view text, std::string_view variable,
                                const std::wstring& home) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Moved on before the checks below, so that a rejected line leads to the next one instead of
    // being read again.
    start = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, variable.size()) != variable) continue;
    line.remove_prefix(variable.size());
    // The '=' must follow at once, so a longer name that merely begins with the variable is not
    // taken.
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    if (line.size() < 2 || line.front() != '"') continue;
    const std::size_t close = line.find('"', 1);
    if (close == std::string_view::npos) continue;
    std::string_view value = line.substr(1, close - 1);
    if (value.substr(0, 5) == "$HOME") {
      value.remove_prefix(5);
      // With home "/home/u", the line XDG_MUSIC_DIR="$HOME/Tunes" leaves "/Tunes" here and gives
      // "/home/u/Tunes".
      return home + Utf8ToWideString(value);
    }
    if (!value.empty() && value.front() == '/') return Utf8ToWideString(value);
  }
  return {};
}

std::wstring GetKnownFolder(KnownFolder folder) {
  struct Names {
    const char* variable;
    const wchar_t* fallback;
  };
  static const Names kNames[] = {
      {"XDG_DESKTOP_DIR", L"Desktop"},    {"XDG_DOCUMENTS_DIR", L"Documents"},
      {"XDG_DOWNLOAD_DIR", L"Downloads"}, {"XDG_MUSIC_DIR", L"Music"},
      {"XDG_PICTURES_DIR", L"Pictures"},  {"XDG_VIDEOS_DIR", L"Videos"},
  };
  // The enum value is the index, so kNames must keep the order of KnownFolder.
  const Names& names = kNames[static_cast<int>(folder)];
  const std::wstring home = GetHomeFolder();
  if (home.empty()) return {};
  std::wstring config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = home + L"/.config";
  std::ifstream in(WideToUtf8String(config + L"/user-dirs.dirs"), std::ios::binary);
  // A file that cannot be opened yields empty text, which leads to the fallback below.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::wstring value = ParseUserDirsValue(text, names.variable, home);
  return value.empty() ? home + L"/" + names.fallback : value;
}

}  // namespace platform
