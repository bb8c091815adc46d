#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

// A private runtime folder per test, so sockets and lock files never meet a real session's.
class TempRuntimeDir {
 public:
  TempRuntimeDir() {
    char pattern[] = "/tmp/qvrt-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) _path = pattern;
    ::setenv("XDG_RUNTIME_DIR", _path.c_str(), 1);
  }
  ~TempRuntimeDir() {
    const std::string command = "rm -rf '" + _path + "'";
    [[maybe_unused]] const int rc = std::system(command.c_str());
  }
  const std::string& Path() const { return _path; }

 private:
  std::string _path;
};
