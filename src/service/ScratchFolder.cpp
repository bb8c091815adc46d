/*
 * Makes a uniquely named folder with mkdtemp and deletes its whole tree at the end; an empty path
 * marks one never made.
 */
#include "service/ScratchFolder.h"

#include <stdlib.h>

#include <system_error>

namespace standin {

ScratchFolder::ScratchFolder() {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "qvservice-XXXXXX").string();
  if (!error && mkdtemp(pattern.data()) != nullptr) _path = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (_path.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(_path, error);
}

}  // namespace standin
