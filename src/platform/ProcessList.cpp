#include "platform/ProcessList.h"

#include "platform/Dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

namespace platform {
namespace {

std::string ProcFolder(pid_t pid) { return "/proc/" + std::to_string(pid); }

// Empty for a link that cannot be read or does not fit.
std::string ReadLink(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof(buffer));
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof(buffer))) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

// The targets of the process's open descriptors.
std::vector<std::string> OpenTargets(pid_t pid) {
  std::vector<std::string> targets;
  const std::string folder = ProcFolder(pid) + "/fd";
  const Dir dir(::opendir(folder.c_str()));
  if (!dir) return targets;
  while (const dirent* entry = ::readdir(dir.get())) {
    std::string target = ReadLink(folder + "/" + entry->d_name);
    if (!target.empty()) targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace

std::vector<pid_t> ListProcessesOfExecutable(const std::string& exePath) {
  std::vector<pid_t> found;
  if (exePath.empty()) return found;
  const Dir dir(::opendir("/proc"));
  if (!dir) return found;
  const pid_t self = ::getpid();
  const uid_t uid = ::getuid();
  while (const dirent* entry = ::readdir(dir.get())) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == self) continue;
    struct stat st {};
    if (::stat(ProcFolder(static_cast<pid_t>(pid)).c_str(), &st) != 0 || st.st_uid != uid) {
      continue;
    }
    if (RunsExecutable(static_cast<pid_t>(pid), exePath)) found.push_back(static_cast<pid_t>(pid));
  }
  return found;
}

bool RunsExecutable(pid_t pid, const std::string& exePath) {
  return !exePath.empty() && ReadLink(ProcFolder(pid) + "/exe") == exePath;
}

unsigned long long ProcessStartTicks(pid_t pid) {
  std::ifstream in(ProcFolder(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // The program's name in parentheses may hold spaces and parentheses; the fields after its
  // last ')' do not. The start time is field 22.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
    if (i == 22) return std::strtoull(field.c_str(), nullptr, 10);
  }
  return 0;
}

long TicksPerSecond() { return ::sysconf(_SC_CLK_TCK); }

unsigned long long BootTicksNow() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const auto perSecond = static_cast<unsigned long long>(TicksPerSecond());
  return static_cast<unsigned long long>(now.tv_sec) * perSecond +
         static_cast<unsigned long long>(now.tv_nsec) * perSecond / 1000000000ULL;
}

bool HoldsFileNamed(pid_t pid, const std::string& suffix) {
  // The kernel names a file whose last name is gone "<path> (deleted)": a lock file a cleaner
  // removed, and a memory file always, whose target reads "/memfd:<name> (deleted)". Without
  // the ending both are found by their names, the memory file as a path of its own.
  constexpr std::string_view kRemoved = " (deleted)";
  for (std::string_view target : OpenTargets(pid)) {
    if (target.ends_with(kRemoved)) target.remove_suffix(kRemoved.size());
    if (target.starts_with('/') && target.ends_with(suffix)) return true;
  }
  return false;
}

bool ListensOnSocketNamed(pid_t pid, const std::string& suffix) {
  std::set<std::string> sockets;
  for (const std::string& target : OpenTargets(pid)) {
    if (target.starts_with("socket:[") && target.ends_with(']')) {
      sockets.insert(target.substr(8, target.size() - 9));
    }
  }
  if (sockets.empty()) return false;
  // "Num RefCount Protocol Flags Type St Inode Path", in the process's own network namespace.
  // Flags 00010000 mark a listening socket.
  std::ifstream table(ProcFolder(pid) + "/net/unix");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode)) continue;
    // The path is the rest of the line, spaces and all.
    std::getline(fields >> std::ws, path);
    const unsigned long bits = std::strtoul(flags.c_str(), nullptr, 16);
    if ((bits & 0x10000UL) != 0 && sockets.count(inode) != 0 && path.ends_with(suffix)) {
      return true;
    }
  }
  return false;
}

}  // namespace platform
