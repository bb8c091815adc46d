#include "platform/LocalMessageSocket.h"

#include "platform/RuntimeDir.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace platform {
namespace {

constexpr int kIoTimeoutMs = 1000;

struct WireHeader {
  uint32_t magic;
  uint32_t id;
  uint64_t wParam;
  int64_t lParam;
  uint32_t length;
} __attribute__((packed));

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Transfers all bytes on a non-blocking socket within the deadline.
bool WriteAll(int fd, const char* data, std::size_t size,
              std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const int ms = RemainingMs(deadline);
      if (ms == 0 || ::poll(&p, 1, ms) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// 1: got everything, 0: clean end before the first byte, -1: error, time-out or short read.
int ReadAll(int fd, char* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  std::size_t done = 0;
  while (done < size) {
    pollfd p{fd, POLLIN, 0};
    const int ms = RemainingMs(deadline);
    const int rc = ::poll(&p, 1, ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return -1;
    const ssize_t n = ::recv(fd, data + done, size - done, MSG_DONTWAIT);
    if (n == 0) return done == 0 ? 0 : -1;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return 1;
}

}  // namespace

std::string LocalMessageSocketPath(const std::wstring& className) {
  const std::string dir = GetRuntimeDir();
  if (dir.empty()) return {};
  return dir + "/" + SafeRuntimeFileName(className) + ".sock";
}

bool PostLocalMessage(const std::wstring& className, const LocalMessage& message) {
  if (message.bytes.size() > kMaxLocalMessageBytes) return false;
  sockaddr_un addr{};
  if (!MakeAddress(LocalMessageSocketPath(className), addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
  // A listener that stopped accepting fills its backlog; a non-blocking connect then fails at
  // once (EAGAIN) instead of hanging the sender.
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  if (ok) {
    WireHeader header{kLocalMessageMagic, message.id, message.wParam, message.lParam,
                      static_cast<uint32_t>(message.bytes.size())};
    ok = WriteAll(fd, reinterpret_cast<const char*>(&header), sizeof(header), deadline) &&
         WriteAll(fd, message.bytes.data(), message.bytes.size(), deadline);
  }
  ::close(fd);
  return ok;
}

LocalMessageServer::~LocalMessageServer() { Stop(); }

bool LocalMessageServer::Start(const std::wstring& className, Callback callback) {
  Stop();
  _path = LocalMessageSocketPath(className);
  sockaddr_un addr{};
  if (!MakeAddress(_path, addr)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  auto* sa = reinterpret_cast<const sockaddr*>(&addr);
  if (::bind(fd, sa, sizeof(addr)) != 0) {
    if (errno != EADDRINUSE) {
      ::close(fd);
      return false;
    }
    // The file exists: a living server answers a connect; a dead one's file refuses it.
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const bool alive = probe >= 0 && (::connect(probe, sa, sizeof(addr)) == 0 || errno == EAGAIN);
    if (probe >= 0) ::close(probe);
    if (alive || ::unlink(_path.c_str()) != 0 || ::bind(fd, sa, sizeof(addr)) != 0) {
      ::close(fd);
      return false;
    }
  }
  ::chmod(_path.c_str(), 0600);
  struct stat st {};
  if (::listen(fd, 64) != 0 || ::stat(_path.c_str(), &st) != 0) {
    ::close(fd);
    ::unlink(_path.c_str());
    return false;
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    ::close(fd);
    ::unlink(_path.c_str());
    return false;
  }
  _inode = st.st_ino;
  _listenFd = fd;
  _wakeRead = wake[0];
  _wakeWrite = wake[1];
  _callback = std::move(callback);
  _thread = std::thread([this] { Serve(); });
  return true;
}

void LocalMessageServer::Stop() {
  if (_thread.joinable()) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(_wakeWrite, &byte, 1);
    _thread.join();
  }
  if (_listenFd >= 0) {
    // Only our own socket file goes; a later server may already have replaced it.
    struct stat st {};
    if (::stat(_path.c_str(), &st) == 0 && st.st_ino == _inode) ::unlink(_path.c_str());
    ::close(_listenFd);
    _listenFd = -1;
  }
  for (int* fd : {&_wakeRead, &_wakeWrite}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void LocalMessageServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{_wakeRead, POLLIN, 0}, {_listenFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) return;
    if ((fds[1].revents & POLLIN) == 0) continue;
    const int conn = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid()) {
      ReadConnection(conn);
    }
    ::close(conn);
  }
}

void LocalMessageServer::ReadConnection(int fd) {
  // A sender writes its records at once; one that stalls is dropped after the time-out so it
  // cannot hold up the next sender.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
  for (;;) {
    WireHeader header{};
    if (ReadAll(fd, reinterpret_cast<char*>(&header), sizeof(header), deadline) != 1) return;
    if (header.magic != kLocalMessageMagic || header.length > kMaxLocalMessageBytes) return;
    LocalMessage message{header.id, header.wParam, header.lParam, {}};
    message.bytes.resize(header.length);
    if (header.length > 0 && ReadAll(fd, message.bytes.data(), header.length, deadline) != 1) {
      return;
    }
    _callback(std::move(message));
  }
}

}  // namespace platform
