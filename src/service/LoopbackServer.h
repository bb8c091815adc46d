#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/HttpExchange.h"

namespace standin {

class SelfSignedCert;
class SocketStream;

// An HTTP/1.1 server of our own on 127.0.0.1 with a free port, for tests. Every request is
// recorded raw, in arrival order, before the handler decides the answer; each connection runs
// on its own thread and keeps serving requests until either side closes. Handlers are called
// from those threads, so a handler that keeps state guards it.
class LoopbackServer {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;

  struct Options {
    bool tls = false;  // serve https with a certificate made now
    // Signs that certificate instead of itself; must outlive Start.
    const SelfSignedCert* issuer = nullptr;
    // 0: any free port.
    std::uint16_t port = 0;
    // A long-running server keeps no record of what it served (Requests() stays empty).
    bool keepRequests = true;
    // A larger announced body is answered with 413 and the connection closed; 0: no limit.
    std::uint64_t maxBodyBytes = 0;
  };

  explicit LoopbackServer(Handler handler);
  LoopbackServer(Handler handler, Options options);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // False when the socket (or the TLS identity) could not be set up.
  bool Start();
  // After a failed Start: whether the port asked for was in use.
  bool PortWasTaken() const { return _portTaken; }
  // Ends every connection, waiting or not, and joins every thread.
  void Stop();

  std::uint16_t Port() const { return _port; }
  // "http://127.0.0.1:<port>" or "https://...", without a trailing slash.
  std::string BaseUrl() const;
  // PEM of the certificate of a TLS server; empty otherwise.
  std::string CertificatePem() const;

  std::vector<RecordedRequest> Requests() const;
  std::size_t RequestCount() const;
  std::size_t ConnectionCount() const;
  // Waits (bounded) until at least `count` requests have been recorded.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds bound);
  // Waits (bounded) until the server has closed at least `count` connections (the socket is
  // closed by then, so the client can see it).
  bool WaitForClosedConnections(std::size_t count, std::chrono::milliseconds bound);

 private:
  void AcceptLoop();
  // Joins the threads of connections that have ended, so a long-running server does not
  // collect them.
  void ReapFinished();
  void Serve(int fd, std::size_t connection);
  void ServeUntilClosed(int fd, std::size_t connection);
  // False when the connection has to end after this answer.
  bool Answer(SocketStream& stream, const RecordedRequest& request, const Reply& reply);

  Handler _handler;
  Options _options;
  std::unique_ptr<SelfSignedCert> _cert;
  int _listenFd = -1;
  int _stopFd = -1;
  std::uint16_t _port = 0;
  std::thread _acceptor;

  mutable std::mutex _mutex;
  std::condition_variable _recorded;
  std::vector<RecordedRequest> _requests;
  std::vector<std::thread> _connections;
  std::vector<std::thread::id> _finished;
  std::size_t _acceptedConnections = 0;
  std::size_t _nextIndex = 0;
  std::size_t _closedConnections = 0;
  bool _portTaken = false;
};

// A loopback port with nothing listening on it: connecting there is refused.
std::uint16_t UnusedLoopbackPort();

}  // namespace standin
