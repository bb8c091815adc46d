#include "reporter/ClientLauncher.h"

#include "base/Logger.h"
#include "platform/ChildProcess.h"
#include "platform/Unicode.h"

#include <cstring>

bool StartClientProgram(const std::wstring& path) {
  if (path.empty()) return false;
  platform::ChildProcessOptions options;
  options.program = platform::WideToUtf8String(path);
  options.newSession = true;
  // It writes where the crashed client did: the terminal it was started from, if any.
  options.inheritStreams = true;
  const int error = platform::StartDetached(std::move(options));
  if (error != 0) {
    LOG_ERROR(L"reporter: the client %ls cannot be started: %hs", path.c_str(),
              std::strerror(error));
    return false;
  }
  LOG_INFO(L"reporter: client %ls started again", path.c_str());
  return true;
}
