#include "journey/DesktopStandIns.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace journey {

namespace fs = std::filesystem;

DesktopStandIns::DesktopStandIns(fs::path folder)
    : _folder(std::move(folder)), _record(_folder / "requests.txt") {
  fs::create_directories(_folder);
}

void DesktopStandIns::Program(const std::string& name, int answer, int delaySeconds) const {
  const fs::path program = _folder / name;
  // The line is put together first and appended by one printf, one write to a file opened for
  // appending: two openers asked at once cannot interleave their words, and a reader sees a
  // request's words only with its line's end.
  std::ofstream(program) << "#!/bin/sh\nline=$(basename \"$0\")\nfor word in \"$@\"; do "
                         << "line=\"$line $word\"; done\nprintf '%s\\n' \"$line\" >> '"
                         << _record.string() << "'\n/bin/sleep " << delaySeconds << "\nexit "
                         << answer << "\n";
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::replace);
}

std::vector<std::string> DesktopStandIns::Requests() const {
  std::ifstream in(_record, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    if (end > start) lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace journey
