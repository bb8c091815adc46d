#pragma once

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

}  // namespace platform
