/*
 * Repeats flock while signals interrupt it; other failures return false with errno intact for the
 * caller.
 */
#include "platform/LockFile.h"

#include <sys/file.h>

#include <cerrno>

namespace platform {

bool LockFile(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace platform
