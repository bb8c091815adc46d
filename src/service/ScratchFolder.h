#pragma once

#include <filesystem>
#include <string>

// A fresh folder under the system's temporary folder for one piece of the engines' work (ffmpeg
// reads and writes files, not pipes, for the formats it must seek in), removed with everything
// in it when the work is done.
namespace standin {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // False when the folder could not be made: nothing is to be written then, since an entry's
  // path would name the working folder's files.
  bool Made() const { return !_path.empty(); }
  // The path of an entry inside the folder.
  std::string Path(const std::string& name) const { return (_path / name).string(); }

 private:
  std::filesystem::path _path;
};

}  // namespace standin
