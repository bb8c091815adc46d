#pragma once

#include <dirent.h>

#include <memory>

namespace platform {

// An open folder listing with one owner; closed with it.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

}  // namespace platform
