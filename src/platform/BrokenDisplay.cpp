#include "platform/BrokenDisplay.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Highest descriptor looked at: the display's connection is made early, so a low one.
constexpr int kMostDescriptors = 65536;

struct WatchedDisplay {
  char socketSuffix[32] = {};  // "/.X11-unix/X<n>"
  unsigned short tcpPort = 0;
  int descriptors = 0;
};

WatchedDisplay g_display;
std::atomic<bool> g_watching{false};

bool EndsWith(const char* text, std::size_t length, const char* suffix) {
  const std::size_t suffixLength = std::strlen(suffix);
  return length >= suffixLength &&
         std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool IsDisplayPeer(int fd) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
  if (peer.ss_family == AF_UNIX) {
    const auto* un = reinterpret_cast<const sockaddr_un*>(&peer);
    const std::size_t offset = offsetof(sockaddr_un, sun_path);
    if (size <= offset) return false;
    // A path name ends with its zero; an abstract name (first byte zero) does not.
    std::size_t length = size - offset;
    while (length > 0 && un->sun_path[length - 1] == '\0') --length;
    return EndsWith(un->sun_path, length, g_display.socketSuffix);
  }
  if (peer.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == g_display.tcpPort;
  }
  if (peer.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port) == g_display.tcpPort;
  }
  return false;
}

bool PeerHungUp(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

}  // namespace

void WatchDisplay(const char* display) {
  g_watching.store(false);
  if (display == nullptr) return;
  const char* colon = std::strrchr(display, ':');
  if (colon == nullptr || colon[1] < '0' || colon[1] > '9') return;
  char* end = nullptr;
  const long number = std::strtol(colon + 1, &end, 10);
  if (number < 0 || number > 65535 - 6000 || (*end != '\0' && *end != '.')) return;
  WatchedDisplay watched;
  std::snprintf(watched.socketSuffix, sizeof watched.socketSuffix, "/.X11-unix/X%ld", number);
  watched.tcpPort = static_cast<unsigned short>(6000 + number);
  rlimit limit{};
  watched.descriptors = ::getrlimit(RLIMIT_NOFILE, &limit) == 0
                            ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kMostDescriptors))
                            : 1024;
  g_display = watched;
  g_watching.store(true);
}

bool DisplayHungUp() {
  if (!g_watching.load()) return false;
  for (int fd = 0; fd < g_display.descriptors; ++fd) {
    if (IsDisplayPeer(fd) && PeerHungUp(fd)) return true;
  }
  return false;
}

}  // namespace platform
