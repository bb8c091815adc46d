#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testing_support {

// What a started program reports of itself: the descriptors it holds, its pid and session, and
// its arguments. The program is a shell script that writes them to a FIFO the test reads, so
// the test waits for a child it cannot reap (one that lives on after its launcher) without a
// pause. A descriptor the client leaks without close-on-exec would show in the list.
class ChildReport {
 public:
  // The FIFO and the script, in `folder`.
  explicit ChildReport(const std::filesystem::path& folder)
      : _fifo(folder / "report.fifo"), _script(folder / "reporting-child") {
    ::mkfifo(_fifo.c_str(), 0600);
    // Opened before the child can open it for writing; no writer yet is no end yet.
    _read = ::open(_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // /bin/ls names its own listing descriptor too: 3 when it gets only 0, 1 and 2.
    std::ofstream(_script) << "#!/bin/sh\n{ /bin/ls /proc/self/fd | /usr/bin/tr '\\n' ' '; echo;"
                           << " /bin/cat /proc/$$/stat; echo \"$$ $*\"; } > '" << _fifo.string()
                           << "'\n";
    std::filesystem::permissions(_script, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
  ~ChildReport() {
    if (_read >= 0) ::close(_read);
  }
  ChildReport(const ChildReport&) = delete;
  ChildReport& operator=(const ChildReport&) = delete;

  const std::filesystem::path& Script() const { return _script; }

  // Waits for the child's report, at most boundMs; false when none came whole.
  bool Wait(int boundMs = 60000) {
    std::string text;
    // Before any writer, poll does not wake; once the writer has closed, read gives 0.
    for (;;) {
      pollfd entry{_read, POLLIN, 0};
      if (::poll(&entry, 1, boundMs) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::read(_read, buffer, sizeof buffer);
      if (n < 0) return false;
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    std::istringstream lines(text);
    std::string stat;
    std::string self;
    std::getline(lines, descriptors);
    std::getline(lines, stat);
    std::getline(lines, self);
    // The session is the sixth field of the stat line; the name before it may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long ppid = 0;
    long group = 0;
    fields >> state >> ppid >> group >> session;
    std::istringstream selfFields(self);
    selfFields >> pid;
    std::getline(selfFields >> std::ws, arguments);
    return !descriptors.empty();
  }

  std::string descriptors;  // "0 1 2 3 " for a child that got only the standard streams
  long pid = 0;
  long session = 0;
  std::string arguments;

 private:
  std::filesystem::path _fifo;
  std::filesystem::path _script;
  int _read = -1;
};

}  // namespace testing_support
