#include "reporter/ClientLauncher.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Logger.h"
#include "platform/Unicode.h"

extern char** environ;

bool StartClientProgram(const std::wstring& path) {
  if (path.empty()) return false;
  std::string program = platform::WideToUtf8String(path);
  if (::access(program.c_str(), X_OK) != 0) {
    LOG_ERROR(L"reporter: the client %ls cannot be started: %hs", path.c_str(),
              std::strerror(errno));
    return false;
  }
  char* argv[] = {program.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    LOG_ERROR(L"reporter: the client %ls cannot be started: %hs", path.c_str(), std::strerror(rc));
    return false;
  }
  LOG_INFO(L"reporter: client %ls started again (pid %d)", path.c_str(), static_cast<int>(pid));
  return true;
}
