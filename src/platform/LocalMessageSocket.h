#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// A message for a window found by its class name in another process of the same user.
struct LocalMessage {
  uint32_t id = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
  std::string bytes;  // the copied data of a text message, exact bytes (zeros included)
};

// Wire format on the stream, one or more records per connection, host byte order (both ends
// are the same machine and program): u32 magic 0x314D5651 ("QVM1"), u32 id, u64 wParam,
// i64 lParam, u32 byte count (at most kMaxLocalMessageBytes), then the bytes. No reply.
inline constexpr uint32_t kLocalMessageMagic = 0x314D5651;
inline constexpr uint32_t kMaxLocalMessageBytes = 16u << 20;

// Path of the socket that stands for the window class: "<runtime folder>/<class>.sock".
std::string LocalMessageSocketPath(const std::wstring& className);

// Posts one message to the process serving the class name. Never waits for the receiver to
// handle it and never blocks on a receiver that stopped reading: false when nobody serves the
// name, the peer is gone or does not take the bytes within a second.
bool PostLocalMessage(const std::wstring& className, const LocalMessage& message);

// Serves a class name: accepts connections of the same user only (SO_PEERCRED) and hands each
// complete record to the callback on the server's own thread. Connections are served side by
// side, each with its own buffer and a second to finish each record, so one that is idle or
// slow holds up no other.
class LocalMessageServer {
 public:
  using Callback = std::function<void(LocalMessage&& message)>;
  // Told why a connection was refused or cut off (another user, a bad or oversized record, too
  // many connections, too slow); the text names no content.
  using RefusedCallback = std::function<void(const std::string& reason)>;

  // Connections served at once; beyond it the oldest is dropped for the newcomer.
  static constexpr std::size_t kMaxConnections = 256;
  // Bytes of unfinished records (as their headers announce them) for all connections together.
  static constexpr std::size_t kMaxBufferedBytes = 64u << 20;

  LocalMessageServer() = default;
  ~LocalMessageServer();
  LocalMessageServer(const LocalMessageServer&) = delete;
  LocalMessageServer& operator=(const LocalMessageServer&) = delete;

  // False when the name is served by a living process or no socket can be made. A socket file
  // left behind by a dead process is replaced.
  bool Start(const std::wstring& className, Callback callback, RefusedCallback refused = {});
  void Stop();
  bool IsRunning() const { return _thread.joinable(); }

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int fd = -1;
    std::string header;
    std::string body;
    std::size_t bodyLength = 0;
    bool inBody = false;
    Clock::time_point deadline;
  };

  void Serve();
  void Accept();
  // False when the connection is finished (closed by the peer, refused or broken).
  bool ReadFrom(Connection& connection);
  void Close(std::size_t index, const char* reason);
  void Refuse(const char* reason);

  Callback _callback;
  RefusedCallback _refused;
  std::string _path;
  int _listenFd = -1;
  int _wakeRead = -1;
  int _wakeWrite = -1;
  uint64_t _inode = 0;
  std::thread _thread;
  // The server thread's own.
  std::vector<Connection> _connections;
  std::size_t _buffered = 0;
  Clock::time_point _acceptPausedUntil;
};

}  // namespace platform
