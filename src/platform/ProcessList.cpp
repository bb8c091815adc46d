#include "platform/ProcessList.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace platform {
namespace {

std::string ReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof(buffer));
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buffer))) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::vector<pid_t> ListProcessesOfExecutable(const std::string& exePath) {
  std::vector<pid_t> found;
  if (exePath.empty()) return found;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return found;
  const pid_t self = ::getpid();
  const uid_t uid = ::getuid();
  while (const dirent* entry = ::readdir(dir)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != uid) continue;
    if (ReadLink(base + "/exe") == exePath) found.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(dir);
  return found;
}

int TerminateProcessesOfExecutable(const std::string& exePath) {
  int count = 0;
  for (const pid_t pid : ListProcessesOfExecutable(exePath)) {
    if (::kill(pid, SIGKILL) == 0) ++count;
  }
  return count;
}

}  // namespace platform
