#pragma once

#include <filesystem>
#include <string>

#include "base/Logger.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace testing_support {

// Points the application logger at a file of its own for one test and counts the lines that
// hold a text.
class LogCapture {
 public:
  LogCapture() : _previous(g_pLogger) {
    _logger.SetLogFile(_folder.Wide("log.txt"));
    g_pLogger = &_logger;
  }
  ~LogCapture() {
    g_pLogger = _previous;
    _logger.Shutdown();
  }

  int Count(const std::wstring& text) {
    _logger.WaitUntilWritten(5000);
    std::wstring log;
    for (const auto& entry : std::filesystem::directory_iterator(_folder.path())) {
      log += platform::Utf16LeBytesToWide(ReadBytes(entry.path()));
    }
    int count = 0;
    for (std::size_t at = log.find(text); at != std::wstring::npos; at = log.find(text, at + 1)) {
      ++count;
    }
    return count;
  }

 private:
  TempFolder _folder;
  Logger _logger;
  Logger* _previous;
};

}  // namespace testing_support
