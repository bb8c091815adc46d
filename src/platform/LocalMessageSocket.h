#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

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
// complete record to the callback on the server's own thread.
class LocalMessageServer {
 public:
  using Callback = std::function<void(LocalMessage&& message)>;

  LocalMessageServer() = default;
  ~LocalMessageServer();
  LocalMessageServer(const LocalMessageServer&) = delete;
  LocalMessageServer& operator=(const LocalMessageServer&) = delete;

  // False when the name is served by a living process or no socket can be made. A socket file
  // left behind by a dead process is replaced.
  bool Start(const std::wstring& className, Callback callback);
  void Stop();
  bool IsRunning() const { return _thread.joinable(); }

 private:
  void Serve();
  void ReadConnection(int fd);

  Callback _callback;
  std::string _path;
  int _listenFd = -1;
  int _wakeRead = -1;
  int _wakeWrite = -1;
  uint64_t _inode = 0;
  std::thread _thread;
};

}  // namespace platform
