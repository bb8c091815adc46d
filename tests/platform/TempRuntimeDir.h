#pragma once

#include "support/TempFolder.h"

#include <stdlib.h>

#include <string>

// A private runtime folder per test, so sockets and lock files never meet a real session's.
class TempRuntimeDir {
 public:
  TempRuntimeDir() { ::setenv("XDG_RUNTIME_DIR", _folder.str().c_str(), 1); }
  std::string Path() const { return _folder.str(); }

 private:
  testing_support::TempFolder _folder;
};
