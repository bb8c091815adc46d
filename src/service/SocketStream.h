#pragma once

#include <chrono>
#include <cstddef>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace standin {

// One accepted connection, plain or TLS, on a non-blocking socket. Every wait also watches the
// server's stop descriptor, so stopping the server never leaves a connection thread blocked.
class SocketStream {
 public:
  SocketStream(int fd, int stopFd);
  ~SocketStream();
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  // TLS server handshake; false when the client refused it or left.
  bool AcceptTls(SSL_CTX* ctx);
  // Bytes read into `out`; 0 when the peer closed, the server stops or the socket failed.
  std::size_t ReadSome(char* out, std::size_t capacity);
  bool WriteAll(const char* data, std::size_t size);
  bool WriteAll(const std::string& data) { return WriteAll(data.data(), data.size()); }
  // Waits until the peer closes or sends something, the server stops, or the time passes.
  // True only when the whole time passed with the peer still quiet.
  bool QuietFor(std::chrono::milliseconds time);
  // Holds the connection until the peer closes or the server stops.
  void HoldUntilPeerLeaves();

 private:
  // Waits for `events` on the socket; false when the server stops or the time passes.
  bool Wait(short events, int timeoutMs);

  int _fd;
  int _stopFd;
  SSL* _ssl = nullptr;
};

}  // namespace standin
