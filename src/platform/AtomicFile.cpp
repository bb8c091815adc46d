#include "platform/AtomicFile.h"

#include "platform/Dir.h"
#include "platform/Fd.h"
#include "platform/HexDigits.h"
#include "platform/LockFile.h"
#include "platform/RandomBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// Removes temporary files of this target whose writer is gone. A live writer keeps its
// temporary file locked, so one that can be locked here has no owner left.
void RemoveDeadTemporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix =
      TemporaryNamePrefix(slash == std::string::npos ? path : path.substr(slash + 1));
  const Dir dir(::opendir(folder.c_str()));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() != kTemporaryNameBytes || !name.starts_with(prefix)) continue;
    const std::string leftover = folder + std::string(name);
    const int fd = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && LockFile(fd, LOCK_EX | LOCK_NB)) {
      ::unlink(leftover.c_str());
    }
    ::close(fd);
  }
}

std::atomic<ReplacedFileListener> g_replacedFileListener{nullptr};

}  // namespace

std::string TemporaryNamePrefix(std::string_view targetName) {
  // FNV-1a: the name's own bytes, so that each target finds its own dead writers' files.
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : targetName) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // Appended piece by piece: GCC 12 at -O2 reads `"." + std::string` as an overlapping copy of
  // an impossible size (-Wrestrict); scripts/test.sh builds these files so and fails on it.
  std::string prefix(1, '.');
  prefix += HexDigits(hash, 16);
  prefix += kTemporaryInfix;
  return prefix;
}

void SetReplacedFileListener(ReplacedFileListener listener) { g_replacedFileListener = listener; }

void TellFileReplaced(const std::string& path) {
  if (const ReplacedFileListener listener = g_replacedFileListener) listener(path);
}

FileWriteLock::FileWriteLock(std::string path) : _path(std::move(path)) {
  for (;;) {
    _created = false;
    _fd = ::open(_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (_fd < 0 && errno == ENOENT) {
      _fd = ::open(_path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (_fd < 0 && errno == EEXIST) continue;
      _created = _fd >= 0;
    }
    if (_fd < 0) return;
    struct stat held {};
    struct stat named {};
    if (!LockFile(_fd, LOCK_EX) || ::fstat(_fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(_fd);
      _fd = -1;
      return;
    }
    // Another writer may have renamed its new file over the path, or removed the empty file
    // it created, while this one waited: the lock then sits on a file nobody reads any more.
    if (::stat(_path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      return;
    }
    ::close(_fd);
  }
}

FileWriteLock::~FileWriteLock() {
  if (_fd < 0) return;
  if (_created && !_replaced) ::unlink(_path.c_str());
  ::close(_fd);
}

bool FileWriteLock::Read(std::string& bytes) const {
  bytes.clear();
  if (_fd < 0) return false;
  char chunk[16384];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(_fd, chunk, sizeof chunk, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
}

bool FileWriteLock::Replace(std::string_view bytes, int mode) {
  if (_fd < 0 || _replaced) return false;
  RemoveDeadTemporaries(_path);
  const std::size_t slash = _path.rfind('/');
  std::string temporary =
      _path.substr(0, slash == std::string::npos ? 0 : slash + 1) +
      TemporaryNamePrefix(slash == std::string::npos ? _path : _path.substr(slash + 1)) +
      std::string(kTemporaryRandomChars, 'X');
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat old {};
  if (mode < 0) mode = !_created && ::fstat(_fd, &old) == 0 ? (old.st_mode & 07777) : 0644;
  // mkostemp creates the file with mode 0600, so the bytes are never readable by others
  // before the requested bits are set.
  bool ok = LockFile(fd, LOCK_EX | LOCK_NB) &&
            ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 && WriteAllBytes(fd, bytes) &&
            ::fsync(fd) == 0;
  ok = ok && ::rename(temporary.c_str(), _path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  // Closed only now: the lock on the temporary file must last until the rename. The data is
  // already synced, so a late close error changes nothing on disk.
  ::close(fd);
  _replaced = ok;
  if (ok) TellFileReplaced(_path);
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
  FileWriteLock lock(path);
  return lock.Locked() && lock.Replace(bytes);
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  FileWriteLock lock(path);
  return lock.Locked() && lock.Replace(bytes, static_cast<int>(mode & 07777));
}

}  // namespace platform
