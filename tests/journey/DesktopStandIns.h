#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace journey {

// Stand-ins of the desktop's openers ("xdg-open", "dbus-send") in a folder of their own, put
// first on the client's PATH: each writes down what it was asked, one line a request (the
// opener's name and its arguments), and answers as it was told.
class DesktopStandIns {
 public:
  explicit DesktopStandIns(std::filesystem::path folder);

  const std::filesystem::path& Folder() const { return _folder; }
  // Where the requests are written down.
  const std::filesystem::path& Record() const { return _record; }
  // Makes the stand-in of that program end with `answer` from now on, `delaySeconds` after it
  // has written the request down.
  void Program(const std::string& name, int answer, int delaySeconds = 0) const;
  // The requests written down so far, oldest first. A request whose line is still being written
  // is not one yet: the test may look at any moment while an opener writes.
  std::vector<std::string> Requests() const;

 private:
  std::filesystem::path _folder;
  std::filesystem::path _record;
};

}  // namespace journey
