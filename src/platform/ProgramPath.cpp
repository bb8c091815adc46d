/*
 * Reads the link /proc/self/exe without throwing and returns its target as a wide string, empty on
 * error.
 */
#include "platform/ProgramPath.h"

#include <filesystem>
#include <system_error>

#include "platform/Unicode.h"

namespace platform {

std::wstring GetProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return Utf8ToWideString(path.string());
}

}  // namespace platform
