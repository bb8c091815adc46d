#include "platform/LocalMessageSocket.h"

#include "platform/RuntimeDir.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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

bool LocalMessageServer::Start(const std::wstring& className, Callback callback,
                               RefusedCallback refused) {
  Stop();
  _path = LocalMessageSocketPath(className);
  sockaddr_un addr{};
  if (!MakeAddress(_path, addr)) return false;
  // Non-blocking, so one round takes every waiting connection and then returns to the others.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    // A connect to a plain file is refused too: only a socket of this user's is a dead server's.
    struct stat held {};
    const bool deadSocket = !alive && ::lstat(_path.c_str(), &held) == 0 &&
                            S_ISSOCK(held.st_mode) && held.st_uid == ::geteuid();
    if (!deadSocket || ::unlink(_path.c_str()) != 0 || ::bind(fd, sa, sizeof(addr)) != 0) {
      ::close(fd);
      return false;
    }
  }
  ::chmod(_path.c_str(), 0600);
  struct stat st {};
  // Room for a crowd of connections to wait for their turn: a sender whose connection finds
  // the queue full gives up at once.
  if (::listen(fd, SOMAXCONN) != 0 || ::stat(_path.c_str(), &st) != 0) {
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
  _refused = std::move(refused);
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
  std::vector<pollfd> fds;
  std::vector<std::size_t> finished;
  for (;;) {
    const Clock::time_point now = Clock::now();
    for (std::size_t i = _connections.size(); i-- > 0;) {
      if (_connections[i].deadline > now) continue;
      const bool midRecord = _connections[i].inBody || !_connections[i].header.empty();
      Close(i, midRecord ? "a record that took longer than a second"
                         : "a connection that sent nothing for a second");
    }
    int waitMs = -1;
    for (const Connection& connection : _connections) {
      const int left = std::max(1, RemainingMs(connection.deadline));
      if (waitMs < 0 || left < waitMs) waitMs = left;
    }
    // Out of file descriptors, the waiting connection stays readable: leave it a moment
    // instead of spinning on it.
    const bool accepting = _acceptPausedUntil <= now;
    if (!accepting) {
      const int left = std::max(1, RemainingMs(_acceptPausedUntil));
      if (waitMs < 0 || left < waitMs) waitMs = left;
    }
    fds.assign(
        {{_wakeRead, POLLIN, 0}, {_listenFd, static_cast<short>(accepting ? POLLIN : 0), 0}});
    for (const Connection& connection : _connections) fds.push_back({connection.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), waitMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    // In the order they connected, so one sender's posts arrive in the order it made them.
    finished.clear();
    for (std::size_t i = 0; i < _connections.size(); ++i) {
      if (fds[i + 2].revents != 0 && !ReadFrom(_connections[i])) finished.push_back(i);
    }
    for (std::size_t i = finished.size(); i-- > 0;) Close(finished[i], nullptr);
    if ((fds[1].revents & POLLIN) != 0) Accept();
  }
  while (!_connections.empty()) Close(_connections.size() - 1, nullptr);
}

void LocalMessageServer::Accept() {
  // Everything waiting, so a crowd of connections is taken in one round.
  for (;;) {
    const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        _acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100);
        Refuse("a connection: no file descriptor left");
      }
      return;
    }
    ucred cred{};
    socklen_t len = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
      ::close(fd);
      Refuse("a connection from another user");
      continue;
    }
    if (_connections.size() >= kMaxConnections) {
      std::size_t oldest = 0;
      for (std::size_t i = 1; i < _connections.size(); ++i) {
        if (_connections[i].deadline < _connections[oldest].deadline) oldest = i;
      }
      Close(oldest, "too many connections at once");
    }
    Connection connection;
    connection.fd = fd;
    connection.deadline = Clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
    _connections.push_back(std::move(connection));
  }
}

bool LocalMessageServer::ReadFrom(Connection& connection) {
  // At most this much per turn, so one fast sender of large records does not starve the rest.
  std::size_t turn = 1u << 20;
  while (turn > 0) {
    std::string& target = connection.inBody ? connection.body : connection.header;
    const std::size_t wanted = connection.inBody ? connection.bodyLength : sizeof(WireHeader);
    char buffer[16384];
    const std::size_t ask = std::min({wanted - target.size(), sizeof(buffer), turn});
    ssize_t n = 0;
    if (ask > 0) {
      n = ::recv(connection.fd, buffer, ask, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
      target.append(buffer, static_cast<std::size_t>(n));
      turn -= static_cast<std::size_t>(n);
    }
    if (target.size() < wanted) continue;
    if (!connection.inBody) {
      WireHeader header{};
      std::memcpy(&header, connection.header.data(), sizeof(header));
      if (header.magic != kLocalMessageMagic || header.length > kMaxLocalMessageBytes) {
        Refuse("a record that is not one of ours");
        return false;
      }
      if (_buffered + header.length > kMaxBufferedBytes) {
        Refuse("more unfinished record bytes than the server holds");
        return false;
      }
      // Counted as announced, so senders that trickle cannot run up more than the bound.
      _buffered += header.length;
      connection.inBody = true;
      connection.bodyLength = header.length;
      connection.body.reserve(header.length);
      continue;
    }
    WireHeader header{};
    std::memcpy(&header, connection.header.data(), sizeof(header));
    LocalMessage message{header.id, header.wParam, header.lParam, std::move(connection.body)};
    _buffered -= connection.bodyLength;
    connection.header.clear();
    connection.body = std::string();
    connection.bodyLength = 0;
    connection.inBody = false;
    // A sender writes each record at once; the next one gets its own second.
    connection.deadline = Clock::now() + std::chrono::milliseconds(kIoTimeoutMs);
    _callback(std::move(message));
  }
  return true;
}

void LocalMessageServer::Close(std::size_t index, const char* reason) {
  Connection& connection = _connections[index];
  ::close(connection.fd);
  if (connection.inBody) _buffered -= connection.bodyLength;
  _connections.erase(_connections.begin() + static_cast<std::ptrdiff_t>(index));
  if (reason) Refuse(reason);
}

void LocalMessageServer::Refuse(const char* reason) {
  if (_refused) _refused(reason);
}

}  // namespace platform
