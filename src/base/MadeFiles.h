#pragma once

#include "platform/Fd.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

// Which file or folder this program made, as a run's record keeps it, and the deletes that
// check it (base/RunLeftovers.h says what is recorded and when).
//
// Device and inode alone do not tell the file made from one made later under a reused inode,
// which ext4 hands out again at once; the birth time and the inode's generation do. Where the
// file system gives neither, nothing proves a file is the one made, and it stays.
struct MadeIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  bool hasBirth = false;
  int64_t birthSeconds = 0;
  uint32_t birthNanoseconds = 0;
  bool hasGeneration = false;
  uint32_t generation = 0;
};

// What a run made. Each kind is one letter in a record on disk; records outlive the run that
// wrote them and are read by later versions, so a letter never changes its meaning.
enum class MadeKind : char {
  // A file: a job's, a staging file beside an output, one of the run's in the store's "Temp".
  kFile = 'f',
  // A job folder, "<folder>/tmp/<job key>": it goes with what its job made in it.
  kJobFolder = 'd',
  // A folder made only to hold the run's files and job folders: the "tmp" above job folders,
  // or the store's "Temp" when the run made it. It goes once nothing is left in it.
  kHoldingFolder = 't',
};

// The kind a record's letter names; false for a letter that names none.
bool KindOfLetter(char letter, MadeKind& kind);

// A file or folder this program made: its kind, where (UTF-8, every link resolved when it was
// made) and which one.
struct Made {
  MadeKind kind = MadeKind::kFile;
  std::string path;
  MadeIdentity id;
};

// The identity of what the descriptor holds; false when it cannot be read.
bool IdentityOf(int fd, MadeIdentity& id);
// Whether what is there now is what was made: only when device and inode are the same and at
// least one of birth time and generation was kept and is the same (none of those kept that
// differs).
bool IsWhatWasMade(const MadeIdentity& now, const MadeIdentity& made);

// The first line of every record; records of the earlier form lack birth time and generation.
inline constexpr std::string_view kRecordHeader = "qv run record 2\n";
inline constexpr std::string_view kRecordHeaderWithoutBirth = "qv run record 1\n";
// One entry as a record holds it, with its end.
std::string EntryText(const Made& made);
// One entry without its end; `withBirth` for a record with the current header. Only a path as
// this program writes it is taken: valid UTF-8, absolute, without "." or "..".
bool ParseEntry(std::string_view entry, bool withBirth, Made& made);

// What became of a file or folder of this program's that was to be deleted.
enum class Removal {
  kGone,   // deleted, or not there any more
  kKept,   // what is there is not what was made, or a folder holds what its job did not make:
           // it stays for good
  kLater,  // it could not be looked at or removed now (a folder that cannot be written, a disk
           // error): it stays, to be tried again
};

// The folder `name` in `parent` when it is the one made; not valid else, and `otherwise` says
// why (kGone: nothing is there).
platform::Fd OpenMadeFolder(int parent, const std::string& name, const Made& made,
                            Removal* otherwise = nullptr);
// Deletes the file, or the empty folder, `name` in `folder` when it is the one made. It is
// first moved to a name of this process's own in the same folder and checked there, so that
// what is put under its name meanwhile is not what goes; a folder that is not empty is not
// moved at all. Whatever stays is named in the log.
Removal DeleteMade(int folder, const std::string& name, const Made& made);
