#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Holds the advisory lock (flock) that every writer of the file at `path` (UTF-8) takes, in
// this process or another, so a read-change-write of one writer never overwrites the change of
// another. The lock sits on the file itself: a missing file is created empty to carry it and
// removed again when nothing replaced it. Because a replacement is a new file, the lock is
// taken again until it sits on the file the path names.
class FileWriteLock {
 public:
  explicit FileWriteLock(std::string path);
  ~FileWriteLock();
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  // False when the file cannot be opened (a folder, no permission, a missing folder).
  bool Locked() const { return _fd >= 0; }
  // The file's bytes as they are under the lock; false on a read error.
  bool Read(std::string& bytes) const;
  // Writes a temporary file beside the target, syncs it and renames it over the target, so a
  // failure or a crash leaves either the old file or the new one, never a half file. First
  // removes the temporary files that dead writers left. An existing file keeps its permission
  // bits. False when anything failed; the old file is then untouched. Once per lock: after it
  // the lock no longer sits on the file the path names. A mode of 0 or more sets the new
  // file's permission bits instead.
  bool Replace(std::string_view bytes, int mode = -1);

 private:
  std::string _path;
  int _fd = -1;
  bool _created = false;
  bool _replaced = false;
};

// The rule for every writer, in whatever layer: one that puts a new file in place of an old one
// by a rename (WriteFileAtomically and FileWriteLock::Replace here, a download's rename, Qt's
// QSaveFile::commit) tells the path (UTF-8) here once the rename is done. What keeps files by
// their identity, the run's record of its temporary files (base/RunLeftovers.h), follows the
// new one; a writer that does not tell leaves the old identity recorded, and the new file is
// then never deleted as the run's. The record sets the one listener of the process when it
// starts, with the first file it records or the first record folder it is given; until then
// nobody listens.
using ReplacedFileListener = void (*)(const std::string& path);
void SetReplacedFileListener(ReplacedFileListener listener);
void TellFileReplaced(const std::string& path);

// Replaces the file at `path` (UTF-8) with `bytes` under the file's write lock (see above).
bool WriteFileAtomically(const std::string& path, std::string_view bytes);
// The same with the permission bits the file gets, whatever the old file had (0600 for a
// file that holds secrets).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode);

// A writer's temporary file beside its target: TemporaryNamePrefix of the target's name, then
// six random characters. Its length does not depend on the target's, so every name the file
// system takes can be written. A writer holds a lock on its temporary file until it is renamed,
// so a leftover that nobody holds belongs to a writer that died.
inline constexpr std::string_view kTemporaryInfix = ".tmp-";
inline constexpr std::size_t kTemporaryRandomChars = 6;
// A dot, 16 hexadecimal digits of a hash of the target's name, the infix and the random part.
inline constexpr std::size_t kTemporaryNameBytes =
    1 + 16 + kTemporaryInfix.size() + kTemporaryRandomChars;
// The temporary name without its random part, for a target's file name (without folder).
std::string TemporaryNamePrefix(std::string_view targetName);

}  // namespace platform
