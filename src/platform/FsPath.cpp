/*
 * Crosses between wide text and std::filesystem::path through the path's native narrow bytes,
 * taken as UTF-8.
 */
#include "platform/FsPath.h"

#include "platform/Unicode.h"

namespace platform {

std::filesystem::path ToFsPath(std::wstring_view wide) {
  return std::filesystem::path(WideToUtf8String(wide));
}

std::wstring FromFsPath(const std::filesystem::path& path) {
  return Utf8ToWideString(path.native());
}

}  // namespace platform
