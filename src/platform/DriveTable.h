#pragma once

#include "platform/Drives.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The machine's drives as the program's choices see them, built from one mount table, so the
// choices can be made over any table: the live machine's (/proc/self/mounts, /etc/fstab,
// statvfs) or a test's.
class CDriveTable {
 public:
  using FolderCheck = std::function<bool(const std::string&)>;
  using FreeSpace = std::function<uint64_t(const std::wstring&)>;

  // `mounted`: the mounts now, in mount order; `configured`: the mounts the system is set up
  // to make (fstab); `canWrite`: whether the user can write in a mount point's folder;
  // `freeMB`: whole MiB free for the user under a folder.
  CDriveTable(std::vector<MountEntry> mounted, std::vector<MountEntry> configured,
              std::wstring home, const FolderCheck& canWrite, FreeSpace freeMB);
  static CDriveTable Live();

  // The home folder: the system drive's root.
  const std::wstring& SystemRoot() const { return _home; }
  // The drive roots, the system drive first (see FixedDriveRoots).
  const std::vector<std::wstring>& Roots() const { return _roots; }
  // The file-system name of the mount holding `path`; empty when none does.
  std::wstring FileSystemName(const std::wstring& path) const;
  uint64_t FreeSpaceMB(const std::wstring& path) const;
  // Whether `path` lies under one of the drive roots.
  bool IsOnFixedDrive(const std::wstring& path) const;
  // Whether the file system meant to hold `path` is mounted now: the deepest mount point,
  // mounted or configured, that holds the path must be mounted, and a path in the removable
  // media folders (/media, /run/media) needs a mount of its own there. A folder missing on a
  // mounted file system does not matter; a relative path has no file system.
  bool FileSystemIsMounted(const std::wstring& path) const;

 private:
  std::vector<MountEntry> _mounted;
  std::vector<MountEntry> _configured;
  std::wstring _home;
  std::vector<std::wstring> _roots;
  FreeSpace _freeMB;
};

}  // namespace platform
