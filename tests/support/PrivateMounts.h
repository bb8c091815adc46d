#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testing_support {

// A mount a test makes is for the test's own eyes: a file system mounted where the whole
// machine sees it counts as a disk for every client and test started meanwhile (the drive rule
// may pick it for their output). The test process moves to a mount namespace of its own, where
// nothing it mounts is seen elsewhere and nothing is passed on, and which the kernel takes down
// with the process, however it ends. Once per process, before main (below); false, with why,
// when it cannot be had: then nothing may be mounted.
inline bool EnterPrivateMounts(std::string& why) {
  static const std::string failure = [] {
    if (::unshare(CLONE_NEWNS) != 0) {
      return std::string("no mount namespace of its own: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("its mounts cannot be kept private: ") + std::strerror(errno);
    }
    return std::string();
  }();
  why = failure;
  return failure.empty();
}

// Entered before main: only the calling thread moves to the new namespace, and the threads it
// starts later follow it, so every thread of the test, and every program it starts, sees what
// it mounts. (A sanitizer's own thread may stay behind; it reads no test file.)
inline const bool kPrivateMountsEntered = [] {
  std::string why;
  return EnterPrivateMounts(why);
}();

}  // namespace testing_support
