#pragma once

#include <string>

namespace platform {

// What a rename that never replaces a file did: renamed, found the name taken (by anything at
// all, even an empty file or a folder), or failed for another cause, which `error` holds as an
// errno.
struct RenameResult {
  enum class Kind { kRenamed, kNameTaken, kFailed };
  Kind kind = Kind::kFailed;
  int error = 0;

  static RenameResult Renamed() { return {Kind::kRenamed, 0}; }
  static RenameResult NameTaken() { return {Kind::kNameTaken, 0}; }
  static RenameResult Failed(int error) { return {Kind::kFailed, error}; }
  explicit operator bool() const { return kind == Kind::kRenamed; }
  bool NameWasTaken() const { return kind == Kind::kNameTaken; }
};

// Renames `from` to `to` (UTF-8 paths) only when nothing is under `to`: in one step where the
// file system can, else by a second link to the file and the first one's removal.
RenameResult RenameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace platform
