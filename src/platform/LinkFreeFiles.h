#pragma once

#include <string>
#include <utility>
#include <vector>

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

// flock, going on after interruptions; with LOCK_NB false at once when another holds it.
bool LockFile(int fd, int operation);

// The parts of an absolute path (UTF-8) with no empty, "." or ".." part; false for any other
// path.
bool SplitPlainPath(const std::string& path, std::vector<std::string>& parts);

// The folder made of the first `count` parts, opened from the root one part at a time without
// following any link: a link anywhere on the way ends the walk. `missing` tells a part that is
// not there from one that is a link or no folder.
Fd OpenFolderWithoutLinks(const std::vector<std::string>& parts, std::size_t count,
                          bool* missing = nullptr);

// Deletes everything inside the open folder without following links: links are removed, never
// entered. Failures are skipped so that as much as possible goes.
void DeleteFolderContents(int folder);

}  // namespace platform
