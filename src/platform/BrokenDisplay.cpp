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
#include <string_view>

namespace platform {
namespace {

// Highest descriptor looked at: the display's connection is made early, so a low one.
constexpr int kMostDescriptors = 65536;

struct WatchedDisplay {
  char socketSuffix[32] = {};  // "/.X11-unix/X<n>"
  unsigned short tcpPort = 0;  // 0: the display is not reached over TCP
  int descriptors = 0;
};

WatchedDisplay g_display;
std::atomic<bool> g_watching{false};
// The window library's connection; -1 until it is handed over.
std::atomic<int> g_connection{-1};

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
    return std::string_view(un->sun_path, length).ends_with(g_display.socketSuffix);
  }
  if (g_display.tcpPort == 0) return false;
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
  g_connection.store(-1);
  if (display == nullptr) return;
  const char* colon = std::strrchr(display, ':');
  if (colon == nullptr || colon[1] < '0' || colon[1] > '9') return;
  char* end = nullptr;
  const long number = std::strtol(colon + 1, &end, 10);
  if (number < 0 || number > 65535 - 6000 || (*end != '\0' && *end != '.')) return;
  WatchedDisplay watched;
  std::snprintf(watched.socketSuffix, sizeof watched.socketSuffix, "/.X11-unix/X%ld", number);
  // The X library reaches "unix:<n>" and ":<n>" by the local socket.
  const std::string_view host(display, static_cast<std::size_t>(colon - display));
  if (!host.empty() && host != "unix") {
    watched.tcpPort = static_cast<unsigned short>(6000 + number);
  }
  rlimit limit{};
  watched.descriptors = ::getrlimit(RLIMIT_NOFILE, &limit) == 0
                            ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kMostDescriptors))
                            : 1024;
  g_display = watched;
  g_watching.store(true);
}

void WatchDisplayConnection(int fd) { g_connection.store(fd < 0 ? -1 : fd); }

bool DisplayGone() {
  const int connection = g_connection.load();
  if (connection >= 0) return PeerHungUp(connection);
  if (!g_watching.load()) return false;
  for (int fd = 0; fd < g_display.descriptors; ++fd) {
    if (IsDisplayPeer(fd) && PeerHungUp(fd)) return true;
  }
  return false;
}

}  // namespace platform
