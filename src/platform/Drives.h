#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The "fixed drive" model of the Linux build: a fixed drive is a mounted local file system
// (not a kernel, memory, container-overlay, network or removable one). The system drive is the
// one holding the home folder, and its root for this program is the home folder; another drive's
// root is its mount point when the user can write there.
namespace platform {

struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string fileSystem;
};

// The lines of /proc/self/mounts or /etc/fstab ("\040"-style escapes decoded; fields apart by
// blanks or tabs; comment lines skipped).
std::vector<MountEntry> ParseMounts(std::string_view text);

// Local block file systems; removable media mounted under /media or /run/media are not fixed.
bool IsFixedMount(const MountEntry& mount);

// The mount whose point is the longest folder prefix of `path`; null when none is.
const MountEntry* MountOfPath(const std::vector<MountEntry>& mounts, std::string_view path);

// The drive roots in mount order, the system drive (home) first; each device once; a mount
// point is a root only when `canWrite` says the user can write in that folder.
std::vector<std::wstring> FixedDriveRoots(const std::vector<MountEntry>& mounts,
                                          const std::wstring& home,
                                          const std::function<bool(const std::string&)>& canWrite);

// The same over the live mount table (see CDriveTable for the choices over any table).
std::vector<std::wstring> ListFixedDrives();
std::wstring GetSystemDriveRoot();
// The file-system name ("ext4", "xfs", "ntfs3"...) of the mount holding `root`; empty on
// failure or for an empty root.
std::wstring GetFileSystemName(const std::wstring& root);
// Whole MiB free for the calling user; 0 on failure.
uint64_t GetFreeSpaceMB(const std::wstring& path);
// Whether `path` lies on one of the fixed drives mounted now (under one of their roots).
bool PathIsOnFixedDrive(const std::wstring& path);

// True when `prefix` is `path` or one of its parent folders.
bool IsFolderPrefix(std::wstring_view prefix, std::wstring_view path);

}  // namespace platform
