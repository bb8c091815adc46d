#include "platform/Fd.h"

#include <unistd.h>

namespace platform {

void Fd::Reset(int fd) {
  if (_fd >= 0) ::close(_fd);
  _fd = fd;
}

}  // namespace platform
