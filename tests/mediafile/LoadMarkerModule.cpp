// A shared module whose load alone leaves a trace: its constructor creates the file named by
// QV_LOAD_MARKER. Placed where downloaded modules would be found, it shows whether anything
// there was loaded.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

__attribute__((constructor)) static void LeaveMarker() {
  if (const char* marker = std::getenv("QV_LOAD_MARKER")) {
    const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
}
