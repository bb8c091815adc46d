/*
 * Closes owned descriptors, writes whole buffers and opens files while telling new ones from
 * existing ones.
 */
#include "platform/Fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void Fd::Reset(int fd) {
  if (_fd >= 0) ::close(_fd);
  _fd = fd;
}

WriteAllResult WriteAll(int fd, const void* data, std::size_t size) {
  const int savedErrno = errno;
  const char* next = static_cast<const char*>(data);
  WriteAllResult result;
  while (result.written < size) {
    const ssize_t n = ::write(fd, next + result.written, size - result.written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Read errno before the next line puts the caller's value back, or the cause would be lost.
      result.error = n < 0 ? errno : 0;
      errno = savedErrno;
      return result;
    }
    result.written += static_cast<std::size_t>(n);
  }
  result.complete = true;
  errno = savedErrno;
  return result;
}

int OpenMaking(const std::string& path, int flags, bool& made) {
  // With O_EXCL the kernel decides who creates the file, so two racing callers cannot both succeed
  // here.
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  made = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0644);
  return fd;
}

}  // namespace platform
