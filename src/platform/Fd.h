#pragma once

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// An open file descriptor with one owner; closed with it.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : _fd(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      _fd = std::exchange(other._fd, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int Get() const { return _fd; }
  bool Valid() const { return _fd >= 0; }
  int Release() { return std::exchange(_fd, -1); }
  void Reset(int fd = -1);

 private:
  int _fd = -1;
};

// What writing a whole buffer came to.
struct WriteAllResult {
  bool complete = false;
  // The bytes that went out (all of them when complete).
  std::size_t written = 0;
  // The errno of the write that failed; 0 when complete, or when a write took nothing without
  // a cause.
  int error = 0;
};

// Writes all `size` bytes, going on after short writes and interruptions. Async-signal-safe:
// write(2) alone, and errno is left as it was, so a fatal-signal handler may call it.
WriteAllResult WriteAll(int fd, const void* data, std::size_t size);
// The same for callers that tell a failure by errno (a full disk from a read-only one): on
// failure errno is the failed write's cause.
inline bool WriteAllBytes(int fd, std::string_view bytes) {
  const WriteAllResult result = WriteAll(fd, bytes.data(), bytes.size());
  if (!result.complete) errno = result.error != 0 ? result.error : EIO;
  return result.complete;
}

// Opens the file (`flags` as open's, without O_CREAT), making it when it is missing; `made`
// says whether it was made by this call. The descriptor is closed on exec.
int OpenMaking(const std::string& path, int flags, bool& made);

}  // namespace platform
