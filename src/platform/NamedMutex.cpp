/*
 * Builds a mutex between processes from an exclusive flock on a file in the runtime folder, named
 * after the mutex. The lock lasts while the descriptor is open, so the descriptor is the
 * ownership: a move hands it over and a release closes it. The file itself stays behind, and only
 * a lock on it means that the name is held.
 */
#include "platform/NamedMutex.h"

#include "platform/LockFile.h"
#include "platform/RuntimeDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {

NamedMutex::~NamedMutex() { Release(); }

// The source is left with -1, so its destructor does not close the descriptor that moved here.
NamedMutex::NamedMutex(NamedMutex&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    Release();
    _fd = std::exchange(other._fd, -1);
  }
  return *this;
}

std::string NamedMutex::LockFilePath(const std::wstring& name) {
  const std::string dir = GetRuntimeDir();
  if (dir.empty()) return {};
  return dir + "/" + SafeRuntimeFileName(name) + ".lock";
}

NamedMutex::Status NamedMutex::Create(const std::wstring& name) {
  // What this object held is given up first, even when the new attempt then fails.
  Release();
  const std::string path = LockFilePath(name);
  if (path.empty()) return Status::kFailed;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Status::kFailed;
  if (!LockFile(fd, LOCK_EX | LOCK_NB)) {
    // Saved because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Status::kAlreadyExists : Status::kFailed;
  }
  _fd = fd;
  return Status::kCreated;
}

bool NamedMutex::Exists(const std::wstring& name) {
  const std::string path = LockFilePath(name);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  // A shared probe conflicts with any exclusive holder and never with another prober.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void NamedMutex::Release() {
  if (_fd >= 0) {
    ::close(_fd);
    _fd = -1;
  }
}

}  // namespace platform
