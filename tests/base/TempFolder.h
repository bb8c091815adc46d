/*
 * Gives a test a new folder on disk and removes it when the object goes out of scope.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Unicode.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtestXXXXXX").string();
    // mkdtemp writes the name it chose over the six X in `pattern`. If it fails, `_path` stays
    // empty.
    if (::mkdtemp(pattern.data()) != nullptr) _path = pattern;
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure there instead of throwing, which a
    // destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  // Without a name the result ends with '/', because joining an empty path adds the separator.
  std::string Utf8(const std::string& name = {}) const { return (_path / name).string(); }
  std::wstring Wide(const std::string& name = {}) const {
    return platform::Utf8ToWideString(Utf8(name));
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((_path / name).parent_path());
    std::ofstream(_path / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path _path;
};
