/*
 * Finds the ini file that stands beside the running program and looks up single values in it. Each
 * lookup opens, reads and parses the whole file anew, so nothing is kept between calls.
 */
#include "platform/InstallInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/IniFile.h"
#include "platform/ProgramPath.h"
#include "platform/Unicode.h"

namespace platform {

std::wstring GetInstallInfoPath() {
  const std::filesystem::path program(WideToUtf8String(GetProgramPath()));
  return Utf8ToWideString((program.parent_path() / "install.ini").string());
}

std::optional<std::wstring> ReadInstallValue(const std::wstring& iniPath,
                                             const std::wstring& keyPath,
                                             const std::wstring& valueName) {
  const int fd = ::open(WideToUtf8String(iniPath).c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened gives the same empty result as a missing value.
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[8192];
  ssize_t got = 0;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, got);
  ::close(fd);
  return IniFile::Parse(bytes).Get(keyPath, valueName);
}

}  // namespace platform
