#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "base/Logger.h"
#include "net/HttpGlobal.h"
#include "platform/Unicode.h"

namespace net_test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder per test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-net-XXXXXX").string();
    _path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

// Points the application logger at a file of its own for one test and counts the lines that
// hold a text.
class LogCapture {
 public:
  LogCapture() : _previous(g_pLogger) {
    _logger.SetLogFile((_folder.Path() / "log.txt").wstring());
    g_pLogger = &_logger;
  }
  ~LogCapture() {
    g_pLogger = _previous;
    _logger.Shutdown();
  }

  int Count(const std::wstring& text) {
    _logger.WaitUntilWritten(5000);
    std::wstring log;
    for (const auto& entry : std::filesystem::directory_iterator(_folder.Path())) {
      log += platform::Utf16LeBytesToWide(ReadFile(entry.path()));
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

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }
};

}  // namespace net_test
