/*
 * Takes the text of the first release file that opens, finds a name among its KEY=value lines and
 * widens it from UTF-8. Parsing needs only the text, apart from the file access. A file that opens
 * settles the answer, even when it holds no name.
 */
#include "platform/OsRelease.h"

#include <fstream>
#include <iterator>

#include "platform/Unicode.h"

namespace platform {
namespace {

std::string ValueOf(std::string_view text, std::string_view name) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // The '=' must follow the name directly, so VERSION does not match a VERSION_ID line.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != '=') {
      continue;
    }
    line.remove_prefix(name.size() + 1);
    if (line.size() >= 2 && (line.front() == '"' || line.front() == '\'') &&
        line.back() == line.front()) {
      line = line.substr(1, line.size() - 2);
    }
    std::string value;
    for (std::size_t i = 0; i < line.size(); ++i) {
      // A backslash gives way to the character after it; one at the very end stays.
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    return value;
  }
  return {};
}

}  // namespace

std::wstring ParseOsReleaseName(std::string_view text) {
  std::string name = ValueOf(text, "PRETTY_NAME");
  if (name.empty()) {
    name = ValueOf(text, "NAME");
    const std::string version = ValueOf(text, "VERSION");
    if (!name.empty() && !version.empty()) name += " " + version;
  }
  return Utf8ToWideString(name);
}

std::wstring GetOperatingSystemName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseOsReleaseName(text);
  }
  return {};
}

}  // namespace platform
