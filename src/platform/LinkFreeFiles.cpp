/*
 * Works on folders through open descriptors instead of whole paths, so that symbolic links are not
 * followed. A path is split into plain parts, the parts are opened one below the other, and
 * deletion then works relative to an open folder, going down into subfolders by recursion.
 */
#include "platform/LinkFreeFiles.h"

#include "platform/Dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform {

bool SplitPlainPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.size() < 2 || path.front() != '/') return false;
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // "/a/b" gives "a" and "b"; "/a/" fails on its empty last part, and "/a/../b" fails with "a"
    // left in parts.
    if (part.empty() || part == "." || part == "..") return false;
    parts.push_back(std::move(part));
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

Fd OpenFolderWithoutLinks(const std::vector<std::string>& parts, std::size_t count, int* error) {
  Fd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid() && error != nullptr) *error = errno;
  for (std::size_t i = 0; i < count && folder.Valid(); ++i) {
    Fd next(
        ::openat(folder.Get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.Valid() && error != nullptr) *error = errno;
    // A failed step makes folder invalid too, which ends the loop and is what the caller gets.
    folder = std::move(next);
  }
  return folder;
}

void DeleteFolderContents(int folder) {
  Fd copy(::dup(folder));
  if (!copy.Valid()) return;
  Dir dir(::fdopendir(copy.Get()));
  if (!dir) return;
  // The stream owns the descriptor once fdopendir succeeds, so copy must let go of it or it would
  // be closed twice.
  copy.Release();
  std::vector<std::string> folders;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      folders.push_back(name);
    } else {
      ::unlinkat(folder, name.c_str(), 0);
    }
  }
  for (const auto& name : folders) {
    const Fd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.Valid()) continue;
    // AT_REMOVEDIR takes away only an empty folder, so the contents have to go first.
    DeleteFolderContents(inner.Get());
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace platform
