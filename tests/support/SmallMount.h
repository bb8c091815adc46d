#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/TempFolder.h"

namespace testing_support {

// A tiny file system of its own (tmpfs) on a fresh folder: a disk that fills after `bytes`, and
// that can be made read-only after a job has chosen it. Mounting needs the right to mount
// (root in the build's container); Ready() is false without it and the test skips.
class SmallMount {
 public:
  explicit SmallMount(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    _ready = ::mount("tmpfs", _folder.str().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!_ready) _why = std::strerror(errno);
  }
  ~SmallMount() {
    if (_ready) ::umount2(_folder.str().c_str(), MNT_DETACH);
  }
  SmallMount(const SmallMount&) = delete;
  SmallMount& operator=(const SmallMount&) = delete;

  bool Ready() const { return _ready; }
  const std::string& Why() const { return _why; }
  const TempFolder& Folder() const { return _folder; }
  // Root bypasses permission bits, so only a read-only mount refuses it a write.
  bool MakeReadOnly() {
    return ::mount(nullptr, _folder.str().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  TempFolder _folder;
  bool _ready = false;
  std::string _why;
};

}  // namespace testing_support
