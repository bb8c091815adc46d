/*
 * Picks a folder for this user and turns arbitrary names into single file names. Each candidate
 * folder must pass the same ownership and mode check. Nothing is cached, so every call looks
 * again.
 */
#include "platform/RuntimeDir.h"

#include "platform/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

// lstat judges a symbolic link itself, so a link is refused. 022 is the write bits of group and
// others.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 022) == 0;
}

}  // namespace

std::string GetRuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') {
    // Trailing slashes go first, since lstat follows a link whose path ends in '/'.
    std::string dir(xdg);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (IsPrivateFolder(dir)) return dir;
  }
  std::string dir = "/tmp/qv-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // A folder planted by another user under our name would let that user swap our sockets.
  return IsPrivateFolder(dir) ? dir : std::string();
}

std::string SafeRuntimeFileName(const std::wstring& name) {
  std::string out;
  for (const char c : WideToUtf8String(name)) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
    out.push_back(keep ? c : '_');
  }
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

}  // namespace platform
