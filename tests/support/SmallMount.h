#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/PrivateMounts.h"
#include "support/TempFolder.h"

namespace testing_support {

// A tiny file system of its own (tmpfs) on a fresh folder: a disk that fills after `bytes`, and
// that can be made read-only after a job has chosen it, and writable again. Mounted in the test
// process's private mount namespace (PrivateMounts.h), which needs the right to mount (root in
// the build's container); Ready() is false without it, with Why().
class SmallMount {
 public:
  explicit SmallMount(std::size_t bytes) {
    if (!EnterPrivateMounts(_why)) return;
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
  // Takes every free byte with a filler file, so the next write of any size fails.
  bool FillUp() const {
    const std::string filler = _folder.Utf8(".filler");
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, '\0');
    int error = 0;
    for (;;) {
      if (::write(fd, block.data(), block.size()) < 0) {
        error = errno;
        break;
      }
    }
    // The last partial page too.
    while (error == ENOSPC && ::write(fd, block.data(), 1) == 1) {
    }
    ::close(fd);
    return error == ENOSPC;
  }
  // Root bypasses permission bits, so only a read-only mount refuses it a write.
  bool MakeReadOnly() {
    return ::mount(nullptr, _folder.str().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  bool MakeWritable() {
    return ::mount(nullptr, _folder.str().c_str(), nullptr, MS_REMOUNT, nullptr) == 0;
  }

 private:
  TempFolder _folder;
  bool _ready = false;
  std::string _why;
};

}  // namespace testing_support
