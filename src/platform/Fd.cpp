#include "platform/Fd.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

void Fd::Reset(int fd) {
  if (_fd >= 0) ::close(_fd);
  _fd = fd;
}

bool LockFile(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace platform
