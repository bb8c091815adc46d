/*
 * Serves HTTP/1.1, or HTTPS with a self-signed certificate, on the loopback address, and can also
 * misbehave on request: delay, cut, hold or drop an answer. One thread accepts connections and
 * starts a thread for each; that thread reads a request, passes it to the handler and writes the
 * reply, over and over until one side ends the connection. The request log, the counters and the
 * thread list are shared under _mutex, and _recorded wakes those who wait on them. Stop makes
 * _stopFd readable, which ends the accept loop, and then joins the threads before it closes the
 * descriptors.
 */
#include "service/LoopbackServer.h"

#include "service/SelfSignedCert.h"
#include "service/SocketStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace standin {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// Tested before each read, so the buffer can pass it by one block: at exactly 65536 bytes another
// 65536 may still come in.
constexpr std::size_t kMaxHead = 64 * 1024;

const char* Reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 413:
      return "Payload Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    // A status without a case is still sent with its number; only the phrase after it is generic.
    default:
      return "Status";
  }
}

// Reads a request from the stream, keeping bytes that belong to the next one in `pending`.
class RequestReader {
 public:
  explicit RequestReader(SocketStream& stream) : _stream(stream) {}

  // False when the connection ended or the bytes are not an HTTP request (a TLS hello sent to
  // the plain server is refused here, so the client fails at once instead of waiting).
  bool ReadHead(RecordedRequest& request) {
    std::size_t end;
    while ((end = _pending.find("\r\n\r\n")) == std::string::npos) {
      if (!_pending.empty() && (_pending[0] < 'A' || _pending[0] > 'Z')) return false;
      if (_pending.size() > kMaxHead || !Fill()) return false;
    }
    std::string head = _pending.substr(0, end);
    _pending.erase(0, end + 4);
    std::size_t pos = head.find("\r\n");
    request.requestLine = head.substr(0, pos);
    // The head was cut before its final line break, so the last header has no end mark: next is
    // then npos and substr takes the rest. In "GET / HTTP/1.1" followed by "Host: x", pos is 14
    // and the header starts at 16.
    while (pos != std::string::npos) {
      std::size_t next = head.find("\r\n", pos + 2);
      request.headerLines.push_back(head.substr(pos + 2, next - pos - 2));
      pos = next;
    }
    std::size_t sp1 = request.requestLine.find(' ');
    // When sp1 is npos, adding one wraps to 0 and the search is harmless; the test below then
    // refuses the line.
    std::size_t sp2 = request.requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    request.method = request.requestLine.substr(0, sp1);
    request.target = request.requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    return true;
  }

  // The announced length when it is over the limit; 0 otherwise.
  static std::uint64_t OversizedBody(const RecordedRequest& request, std::uint64_t limit) {
    // A limit of 0 means no limit. A missing Content-Length parses as 0 and so is never oversized;
    // a chunked body is measured while it is read.
    if (limit == 0) return 0;
    const std::uint64_t length =
        std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
    return length > limit ? length : 0;
  }

  // Chunked coding wins over a Content-Length. An announced length over the limit was turned away
  // through OversizedBody before this call, so the limit is passed on only for chunks. With
  // neither header the body is empty.
  bool ReadBody(RecordedRequest& request, std::uint64_t limit) {
    if (strcasecmp(request.Header("Transfer-Encoding").c_str(), "chunked") == 0) {
      return ReadChunked(request.body, limit);
    }
    std::string length = request.Header("Content-Length");
    if (length.empty()) return true;
    return ReadExactly(std::strtoull(length.c_str(), nullptr, 10), request.body);
  }

 private:
  bool Fill() {
    char buffer[kBlock];
    std::size_t n = _stream.ReadSome(buffer, sizeof buffer);
    if (n == 0) return false;
    _pending.append(buffer, n);
    return true;
  }

  bool ReadExactly(std::uint64_t count, std::string& out) {
    while (_pending.size() < count) {
      if (!Fill()) return false;
    }
    // Appends, so that successive chunks build up one body. Bytes past the count stay in _pending,
    // where the next read finds them.
    out.append(_pending, 0, count);
    _pending.erase(0, count);
    return true;
  }

  bool ReadLine(std::string& line) {
    std::size_t end;
    while ((end = _pending.find("\r\n")) == std::string::npos) {
      if (_pending.size() > kMaxHead || !Fill()) return false;
    }
    line = _pending.substr(0, end);
    _pending.erase(0, end + 2);
    return true;
  }

  bool ReadChunked(std::string& out, std::uint64_t limit) {
    std::string line;
    for (;;) {
      if (!ReadLine(line)) return false;
      // Parsing stops at the first character that is not a hex digit, so a chunk extension is
      // ignored: "1a;x=1" gives 26.
      std::uint64_t size = std::strtoull(line.c_str(), nullptr, 16);
      if (size == 0) break;
      if (limit != 0 && out.size() + size > limit) return false;
      std::string crlf;
      if (!ReadExactly(size, out) || !ReadExactly(2, crlf)) return false;
    }
    // The trailers are dropped, but they have to be consumed, or the next ReadHead would take them
    // for a request.
    do {  // trailer lines up to the blank one
      if (!ReadLine(line)) return false;
    } while (!line.empty());
    return true;
  }

  SocketStream& _stream;
  // Outlives a single request: a client may send the next one before the answer to this one.
  std::string _pending;
};

// Writes an answer and stops at the byte the script cuts it at.
class CutWriter {
 public:
  CutWriter(SocketStream& stream, std::optional<std::uint64_t> cutAfter)
      : _stream(stream), _cutAfter(cutAfter) {}

  // The count runs over everything written through this object, the head included. With a cut at
  // 100 and a head of 80 bytes, a body block of 50 has 20 bytes sent and then returns false. A
  // write that ends exactly at the cut still returns true.
  bool Write(const char* data, std::size_t size) {
    if (_cutAfter) {
      std::uint64_t left = *_cutAfter - std::min(_sent, *_cutAfter);
      if (size > left) {
        _sent += left;
        _stream.WriteAll(data, static_cast<std::size_t>(left));
        return false;
      }
    }
    _sent += size;
    return _stream.WriteAll(data, size);
  }
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }

 private:
  SocketStream& _stream;
  std::optional<std::uint64_t> _cutAfter;
  std::uint64_t _sent = 0;
};

// "bytes=a-" or "bytes=a-b"; false for anything else (suffix ranges, lists).
bool ParseRange(const std::string& value, std::uint64_t& first, std::uint64_t& last) {
  if (value.rfind("bytes=", 0) != 0) return false;
  const char* p = value.c_str() + 6;
  char* end = nullptr;
  // Asks for a digit because strtoull would also accept spaces and a sign; this is what refuses a
  // suffix range such as "bytes=-500".
  if (*p < '0' || *p > '9') return false;
  first = std::strtoull(p, &end, 10);
  if (*end != '-') return false;
  // An open end becomes the largest value, which Answer cuts down to the last byte of the body.
  last = end[1] ? std::strtoull(end + 1, nullptr, 10) : UINT64_MAX;
  return last >= first;
}

// If-Range holds: absent, or equal to the reply's ETag or Last-Modified (the file asked for is
// still the one served).
bool IfRangeHolds(const RecordedRequest& request, const Reply& reply) {
  const std::string condition = request.Header("If-Range");
  // Without a condition the range stands. When a condition matches neither header, Answer ignores
  // the range and sends the whole body with 200.
  if (condition.empty()) return true;
  for (const auto& [name, value] : reply.headers) {
    if ((strcasecmp(name.c_str(), "ETag") == 0 || strcasecmp(name.c_str(), "Last-Modified") == 0) &&
        value == condition) {
      return true;
    }
  }
  return false;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), Options()) {}

LoopbackServer::LoopbackServer(Handler handler, Options options)
    : _handler(std::move(handler)), _options(options) {}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
  // A client that leaves while we write must not kill the test program.
  signal(SIGPIPE, SIG_IGN);
  if (_options.tls) {
    _cert = std::make_unique<SelfSignedCert>(_options.issuer);
    if (!_cert->ServerContext()) return false;
  }
  // Non-blocking, because a connection that poll reported may be gone by the time it is accepted;
  // accept4 then fails at once and the loop returns to poll, where it still sees a stop.
  _listenFd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  _stopFd = eventfd(0, EFD_CLOEXEC);
  // This and the later failures leave the descriptors open; Stop, which the destructor calls too,
  // closes them.
  if (_listenFd < 0 || _stopFd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(_options.port);
  socklen_t len = sizeof addr;
  if (_options.port != 0) {
    // A port a stopped server left in TIME_WAIT is free to take again; one in use still is not.
    int one = 1;
    setsockopt(_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  if (bind(_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // errno has to be read before any other call can change it.
    _portTaken = errno == EADDRINUSE;
    return false;
  }
  // getsockname replaces the requested port in addr with the bound one, which matters when port 0
  // let the kernel choose.
  if (listen(_listenFd, 64) != 0 ||
      getsockname(_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return false;
  }
  _port = ntohs(addr.sin_port);
  // Started last, so that the threads find the port and both descriptors already set.
  _acceptor = std::thread(&LoopbackServer::AcceptLoop, this);
  return true;
}

void LoopbackServer::Stop() {
  if (_stopFd >= 0) {
    // Never read back: the descriptor stays readable, so every waiting thread sees it.
    std::uint64_t one = 1;
    (void)!write(_stopFd, &one, sizeof one);
  }
  // The acceptor goes first: once it has ended, nobody adds to _connections and the swap below
  // catches them all.
  if (_acceptor.joinable()) _acceptor.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(_mutex);
    connections.swap(_connections);
  }
  // Joined without the lock, since Serve takes it on its way out and would otherwise wait forever.
  // A handler still at work is waited for.
  for (auto& t : connections) t.join();
  if (_listenFd >= 0) close(_listenFd);
  if (_stopFd >= 0) close(_stopFd);
  // Makes a second Stop do nothing, as when the destructor follows an explicit call.
  _listenFd = _stopFd = -1;
}

std::string LoopbackServer::BaseUrl() const {
  return std::string(_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port);
}

std::string LoopbackServer::CertificatePem() const {
  return _cert ? _cert->CertificatePem() : std::string();
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(_mutex);
  return _requests;
}

std::size_t LoopbackServer::RequestCount() const {
  std::lock_guard lock(_mutex);
  return _requests.size();
}

std::size_t LoopbackServer::ConnectionCount() const {
  std::lock_guard lock(_mutex);
  return _acceptedConnections;
}

bool LoopbackServer::WaitForClosedConnections(std::size_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(_mutex);
  // The count is a total over the server's life, not from this call on. The result is false if the
  // bound passes first.
  return _recorded.wait_for(lock, bound, [&] { return _closedConnections >= count; });
}

bool LoopbackServer::WaitForRequests(std::size_t count, std::chrono::milliseconds bound) {
  std::unique_lock lock(_mutex);
  // Counts the logged requests, so with keepRequests off a wait for one or more can only time out.
  return _recorded.wait_for(lock, bound, [&] { return _requests.size() >= count; });
}

void LoopbackServer::AcceptLoop() {
  pollfd fds[2] = {{_listenFd, POLLIN, 0}, {_stopFd, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The stop is looked at before the new connection, so one that arrives together with it is not
    // accepted.
    if (n < 0 || (fds[1].revents & POLLIN)) return;
    int fd = accept4(_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    // An answer goes out as a head and a body write; with Nagle the body waits for the
    // client's delayed acknowledgement, 40 ms per request on a kept-alive connection.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Done on each new connection, so that ended threads do not pile up; the ones left over are
    // joined by Stop.
    ReapFinished();
    // Held while the thread is started and listed. Even a connection that ends at once needs this
    // lock to report its id, so ReapFinished cannot meet an id that is not in the list yet.
    std::lock_guard lock(_mutex);
    _connections.emplace_back(&LoopbackServer::Serve, this, fd, _acceptedConnections++);
  }
}

void LoopbackServer::ReapFinished() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(_mutex);
    for (const auto& id : _finished) {
      auto found = std::find_if(_connections.begin(), _connections.end(),
                                [&](const std::thread& t) { return t.get_id() == id; });
      if (found == _connections.end()) continue;
      ended.push_back(std::move(*found));
      _connections.erase(found);
    }
    _finished.clear();
  }
  // These threads have already given up the lock and have at most the notification left, so the
  // joins are short.
  for (auto& t : ended) t.join();
}

void LoopbackServer::Serve(int fd, std::size_t connection) {
  // A separate call, so that the stream is destroyed before the connection is counted as closed.
  ServeUntilClosed(fd, connection);
  {
    std::lock_guard lock(_mutex);
    ++_closedConnections;
    // A thread cannot join itself, so it leaves its id for ReapFinished.
    _finished.push_back(std::this_thread::get_id());
  }
  _recorded.notify_all();
}

void LoopbackServer::ServeUntilClosed(int fd, std::size_t connection) {
  SocketStream stream(fd, _stopFd);
  if (_options.tls && !stream.AcceptTls(_cert->ServerContext())) return;
  // Lives across the loop because it may already hold the start of the next request.
  RequestReader reader(stream);
  for (;;) {
    RecordedRequest request;
    request.connection = connection;
    if (!reader.ReadHead(request)) return;
    // Refused before the 100 Continue below, so a client that waits for it need not send the body.
    // The connection must then end, since unread body bytes would be taken for the next request.
    if (RequestReader::OversizedBody(request, _options.maxBodyBytes) != 0) {
      Reply tooLarge = Reply::Status(413, "request body too large");
      tooLarge.closeAfterReply = true;
      Answer(stream, request, tooLarge);
      return;
    }
    // Such a client holds its body back until it sees this line, so it has to go out before
    // ReadBody.
    if (strcasecmp(request.Header("Expect").c_str(), "100-continue") == 0 &&
        !stream.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) {
      return;
    }
    if (!reader.ReadBody(request, _options.maxBodyBytes)) return;
    {
      std::lock_guard lock(_mutex);
      // Numbers the requests across all connections in the order their bodies were complete; the
      // log entry is made before the handler runs.
      request.index = _nextIndex++;
      if (_options.keepRequests) _requests.push_back(request);
    }
    _recorded.notify_all();
    // Called without the lock and from each connection's own thread, so the handler must cope with
    // several calls at once.
    Reply reply = _handler(request);
    if (!Answer(stream, request, reply) || reply.closeAfterReply) return;
    if (strcasecmp(request.Header("Connection").c_str(), "close") == 0) return;
  }
}

// Returns true only if the connection can carry another request; on false the caller closes it.
bool LoopbackServer::Answer(SocketStream& stream, const RecordedRequest& request,
                            const Reply& reply) {
  if (reply.kind == Reply::Kind::CloseWithoutReply) return false;
  if (reply.kind == Reply::Kind::NeverAnswer) {
    stream.HoldUntilPeerLeaves();
    return false;
  }
  if (reply.delay.count() > 0 && !stream.QuietFor(reply.delay)) return false;

  // A pattern body is generated block by block as it is sent, so a huge one never has to fit in
  // memory.
  std::uint64_t size = reply.patternSize ? *reply.patternSize : reply.body.size();
  std::uint64_t offset = 0;
  std::uint64_t length = size;
  int status = reply.status;
  std::string head;
  std::uint64_t first, last;
  if (reply.honourRange && status == 200 && ParseRange(request.Header("Range"), first, last) &&
      IfRangeHolds(request, reply)) {
    // Also catches an empty body, so size - 1 below cannot wrap around.
    if (first >= size) {
      status = 416;
      length = 0;
      head += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
    } else {
      status = 206;
      // For a body of 100 bytes, "bytes=90-200" ends at 99: the length is 10 and the header reads
      // "bytes 90-99/100".
      last = std::min(last, size - 1);
      offset = first;
      length = last - first + 1;
      head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
              std::to_string(size) + "\r\n";
    }
  }
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
  for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
  text += head;
  if (reply.chunked) {
    text += "Transfer-Encoding: chunked\r\n";
  } else if (reply.closeDelimited) {
    text += "Connection: close\r\n";
  } else {
    // An announced length may differ from what is sent; the connection is then closed at the end,
    // as the client could not tell where the next answer starts.
    text += "Content-Length: " + std::to_string(reply.announcedLength.value_or(length)) + "\r\n";
  }
  text += "\r\n";

  CutWriter writer(stream, reply.cutAfter);
  if (!writer.Write(text)) return false;
  // A HEAD request gets the same headers, the length included, as a GET would.
  bool sendsBody = request.method != "HEAD" && status != 416;
  if (sendsBody) {
    // With a length of 1000 and holdAfterBody at 300, 300 bytes go out and the connection is then
    // held open, without the closing chunk.
    std::uint64_t limit = std::min(length, reply.holdAfterBody.value_or(UINT64_MAX));
    std::string block;
    for (std::uint64_t sent = 0; sent < limit;) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, limit - sent));
      block.resize(n);
      if (reply.patternSize) {
        // Filled by position in the whole body, so a range gets the same bytes as the full
        // download has there.
        FillPattern(offset + sent, block.data(), n);
      } else {
        block.assign(reply.body, static_cast<std::size_t>(offset + sent), n);
      }
      if (reply.chunked) {
        char size[32];
        // Uses n, the payload size, before the framing is added: a full block is announced as
        // "10000" in hex.
        snprintf(size, sizeof size, "%zx\r\n", n);
        block.insert(0, size);
        block += "\r\n";
      }
      if (!writer.Write(block)) return false;
      sent += n;
    }
    if (reply.holdAfterBody && *reply.holdAfterBody < length) {
      stream.HoldUntilPeerLeaves();
      return false;
    }
    if (reply.chunked && !writer.Write("0\r\n\r\n")) return false;
  }
  return !(reply.closeDelimited || reply.cutAfter || reply.announcedLength);
}

std::uint16_t UnusedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is still 0 here, so the kernel picks a free one and getsockname reads it back.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // Bound but never listening: the kernel refuses connections to it while we hold it open, so
  // no other test can take the port in between. The descriptor is left to process exit.
  return ntohs(addr.sin_port);
}

}  // namespace standin
