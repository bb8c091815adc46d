#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/PrivateMounts.h"
#include "support/TempFolder.h"

namespace testing_support {

// A folder on a file system that gives the inode of a file just deleted to the next new file,
// as ext4 does: a small ext4 image of its own, mounted through a loop device in the test
// process's private mount namespace (PrivateMounts.h: no other process sees it, and it goes
// with the process whatever ends it; it needs the right to mount), or else the temporary folder
// when its file system does it too. Ready() is false, with Why(), only when neither can be had.
class InodeReusingFolder {
 public:
  InodeReusingFolder() {
    std::string private_;
    if (EnterPrivateMounts(private_)) {
      const std::string image = _base.Utf8("ext4.img");
      const std::string mountPoint = _base.Utf8("mnt");
      std::filesystem::create_directory(mountPoint);
      const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const bool sized = fd >= 0 && ::ftruncate(fd, 16 << 20) == 0;
      if (fd >= 0) ::close(fd);
      _mounted = sized && Run({"mkfs.ext4", "-q", "-F", image}) &&
                 Run({"mount", "-o", "loop", image, mountPoint});
      if (_mounted && ReusesInodes(mountPoint)) {
        _path = mountPoint;
        return;
      }
    }
    if (ReusesInodes(_base.str())) {
      _path = _base.str();
      return;
    }
    _why = _mounted           ? "the ext4 image did not reuse an inode"
           : private_.empty() ? "no ext4 image could be mounted (mkfs.ext4, mount -o loop as root)"
                              : "no ext4 image may be mounted: " + private_;
    _why += ", and the temporary folder's file system gives new files new inodes";
  }
  ~InodeReusingFolder() {
    if (_mounted) ::umount2(_base.Utf8("mnt").c_str(), MNT_DETACH);
  }
  InodeReusingFolder(const InodeReusingFolder&) = delete;
  InodeReusingFolder& operator=(const InodeReusingFolder&) = delete;

  bool Ready() const { return !_path.empty(); }
  const std::string& Path() const { return _path; }
  const std::string& Why() const { return _why; }

  // Whether a file made right after another was deleted in `folder` gets its inode.
  static bool ReusesInodes(const std::string& folder) {
    const std::string first = folder + "/.inode-probe-1";
    const std::string second = folder + "/.inode-probe-2";
    const ino_t made = Make(first);
    ::unlink(first.c_str());
    const ino_t again = Make(second);
    ::unlink(second.c_str());
    return made != 0 && made == again;
  }

 private:
  static ino_t Make(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    struct stat info {};
    const bool ok = fd >= 0 && ::fstat(fd, &info) == 0;
    if (fd >= 0) ::close(fd);
    return ok ? info.st_ino : 0;
  }

  // The program with its arguments, quietly; true when it exits with 0.
  static bool Run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  TempFolder _base;
  bool _mounted = false;
  std::string _path;
  std::string _why;
};

}  // namespace testing_support
