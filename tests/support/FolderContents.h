#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "support/TempFolder.h"

namespace testing_support {

// What a folder holds, each entry by its name: a file's bytes, a link's target after "-> ", a
// folder as "folder". Compared before and after, it shows an entry made, changed or gone.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink(error)) {
      contents[name] = "-> " + std::filesystem::read_symlink(entry.path(), error).string();
    } else if (entry.is_directory(error)) {
      contents[name] = "folder";
    } else {
      contents[name] = ReadBytes(entry.path());
    }
  }
  return contents;
}

// Files of the names programs give the files they make to see whether a folder takes one, each
// holding bytes of its own.
inline void PutFilesNamedAsWriteProbes(const TempFolder& folder) {
  for (const char* name : {"QvAudioTestRight.txt", ".write-test", ".qv-write-test"})
    folder.Write(name, std::string("the user's own ") + name);
}

}  // namespace testing_support
