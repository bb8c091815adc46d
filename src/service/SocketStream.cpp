/*
 * Carries bytes over one connection with the same calls for plain and TLS sockets. The handshake,
 * reads and writes try their call first and, when the non-blocking socket is not ready, wait on it
 * and the stop descriptor together before trying again. A successful AcceptTls leaves `_ssl` set,
 * which switches reading and writing to TLS. The socket is owned and closed here; the stop
 * descriptor is only watched.
 */
#include "service/SocketStream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace standin {

SocketStream::SocketStream(int fd, int stopFd) : _fd(fd), _stopFd(stopFd) {}

SocketStream::~SocketStream() {
  if (_ssl) {
    // Sends the TLS close notice without waiting for the peer's, so it has to come before the
    // socket is closed. SSL_free leaves the descriptor open, since SSL_set_fd does not pass on its
    // ownership.
    SSL_shutdown(_ssl);
    SSL_free(_ssl);
  }
  close(_fd);
}

bool SocketStream::Wait(short events, int timeoutMs) {
  pollfd fds[2] = {{_fd, events, 0}, {_stopFd, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    // A stop wins over a ready socket. A hang-up or error counts as ready, and the caller's next
    // read or write then reports it.
    if (n <= 0 || (fds[1].revents & POLLIN)) return false;
    return true;
  }
}

bool SocketStream::AcceptTls(SSL_CTX* ctx) {
  _ssl = SSL_new(ctx);
  if (!_ssl) return false;
  SSL_set_fd(_ssl, _fd);
  for (;;) {
    int rc = SSL_accept(_ssl);
    if (rc == 1) return true;
    int err = SSL_get_error(_ssl, rc);
    // SSL_get_error also looks at this thread's error queue, so entries left behind would distort
    // the verdict on a later call.
    ERR_clear_error();
    if (err == SSL_ERROR_WANT_READ) {
      if (!Wait(POLLIN, -1)) return false;
    } else if (err == SSL_ERROR_WANT_WRITE) {
      if (!Wait(POLLOUT, -1)) return false;
    } else {
      // A client that rejects our certificate ends here; no clean TLS close is owed to it.
      SSL_free(_ssl);
      _ssl = nullptr;
      return false;
    }
  }
}

std::size_t SocketStream::ReadSome(char* out, std::size_t capacity) {
  for (;;) {
    if (_ssl) {
      int rc = SSL_read(_ssl, out, static_cast<int>(capacity));
      if (rc > 0) return static_cast<std::size_t>(rc);
      int err = SSL_get_error(_ssl, rc);
      ERR_clear_error();
      // TLS may have to send records of its own before it can deliver data, so a read can wait for
      // either direction.
      if (err == SSL_ERROR_WANT_READ) {
        if (!Wait(POLLIN, -1)) return 0;
      } else if (err == SSL_ERROR_WANT_WRITE) {
        if (!Wait(POLLOUT, -1)) return 0;
      } else {
        return 0;
      }
    } else {
      ssize_t rc = recv(_fd, out, capacity, 0);
      if (rc > 0) return static_cast<std::size_t>(rc);
      if (rc == 0) return 0;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
      if (!Wait(POLLIN, -1)) return 0;
    }
  }
}

bool SocketStream::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    if (_ssl) {
      // After a wait the call is repeated with the same data and size, as SSL_write requires.
      int rc = SSL_write(_ssl, data, static_cast<int>(size));
      if (rc > 0) {
        data += rc;
        size -= static_cast<std::size_t>(rc);
        continue;
      }
      int err = SSL_get_error(_ssl, rc);
      ERR_clear_error();
      if (err == SSL_ERROR_WANT_WRITE) {
        if (!Wait(POLLOUT, -1)) return false;
      } else if (err == SSL_ERROR_WANT_READ) {
        if (!Wait(POLLIN, -1)) return false;
      } else {
        return false;
      }
    } else {
      // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
      // by default end the process.
      ssize_t rc = send(_fd, data, size, MSG_NOSIGNAL);
      if (rc > 0) {
        data += rc;
        size -= static_cast<std::size_t>(rc);
        continue;
      }
      if (rc < 0 && errno == EINTR) continue;
      if (rc < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      if (!Wait(POLLOUT, -1)) return false;
    }
  }
  return true;
}

bool SocketStream::QuietFor(std::chrono::milliseconds time) {
  pollfd fds[2] = {{_fd, POLLIN, 0}, {_stopFd, POLLIN, 0}};
  // A fixed deadline makes an interrupted poll wait only for the rest: 500 ms interrupted after
  // 200 continues with about 300.
  auto deadline = std::chrono::steady_clock::now() + time;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    int n = poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return true;
    return false;
  }
}

void SocketStream::HoldUntilPeerLeaves() {
  // The client sends nothing more on this connection; any readable event is its close.
  Wait(POLLIN, -1);
}

}  // namespace standin
