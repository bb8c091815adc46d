#include "platform/NoReplaceRename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

RenameResult ResultOfRenameErrno(int error) {
  return error == EEXIST ? RenameResult::NameTaken() : RenameResult::Failed(error);
}

}  // namespace

RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameResult::Renamed();
  }
  if (errno != EINVAL && errno != ENOSYS) return ResultOfRenameErrno(errno);
  // A file system that cannot rename so: a second link, which no file under the name lets be
  // made, and the first one dropped.
  if (::link(from.c_str(), to.c_str()) != 0) return ResultOfRenameErrno(errno);
  ::unlink(from.c_str());
  return RenameResult::Renamed();
}

}  // namespace platform
