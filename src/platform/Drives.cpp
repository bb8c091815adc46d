/*
 * Parses mount tables, matches paths to mounts and picks the folders that count as fixed drives.
 * The parsing and matching functions work only on their arguments, and CDriveTable builds its
 * answers from them. The path-taking queries at the end go the other way: each builds a fresh live
 * CDriveTable and asks it one question.
 */
#include "platform/Drives.h"

#include <set>

#include "platform/DriveTable.h"
#include "platform/Unicode.h"
#include "platform/XdgFolders.h"

namespace platform {
namespace {

std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Mount tables write blanks inside a field as a backslash and three octal digits: \040 gives
    // 0*64 + 4*8 + 0 = 32, a space. A first digit up to 3 keeps the value within one byte.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

}  // namespace

bool IsFolderPrefix(std::wstring_view prefix, std::wstring_view path) {
  while (prefix.size() > 1 && prefix.back() == L'/') prefix.remove_suffix(1);
  // The root already ends in the separator, so the check below for a slash after the prefix would
  // reject /home.
  if (prefix == L"/") return path.starts_with(L'/');
  if (!path.starts_with(prefix)) return false;
  // The match must end at a folder boundary: /media holds /media/usb but not /media2.
  return path.size() == prefix.size() || path[prefix.size()] == L'/';
}

std::vector<MountEntry> ParseMounts(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    std::string_view fields[3];
    int count = 0;
    for (std::size_t at = line.find_first_not_of(" \t"); count < 3 && at != line.npos;) {
      if (count == 0 && line[at] == '#') break;
      const std::size_t blank = line.find_first_of(" \t", at);
      fields[count++] = line.substr(at, blank == line.npos ? line.npos : blank - at);
      // When the field runs to the end of the line, blank is npos and this search returns npos
      // too, which ends the loop.
      at = line.find_first_not_of(" \t", blank);
    }
    // Drops blank lines, comments and lines with fewer than three fields.
    if (count < 3) continue;
    mounts.push_back({Unescape(fields[0]), Unescape(fields[1]), std::string(fields[2])});
  }
  return mounts;
}

bool IsFixedMount(const MountEntry& mount) {
  static const std::set<std::string> kLocal = {"ext2",  "ext3", "ext4",     "xfs",    "btrfs",
                                               "f2fs",  "jfs",  "reiserfs", "zfs",    "vfat",
                                               "exfat", "ntfs", "ntfs3",    "fuseblk"};
  if (kLocal.count(mount.fileSystem) == 0) return false;
  const std::wstring point = Utf8ToWideString(mount.mountPoint);
  return !IsFolderPrefix(L"/media", point) && !IsFolderPrefix(L"/run/media", point);
}

// The longest mount point holding the path wins: with / and /home mounted, /home/a belongs to
// /home. The result points into `mounts`, so it is valid only while that vector lives unchanged;
// null means no mount holds the path.
const MountEntry* MountOfPath(const std::vector<MountEntry>& mounts, std::string_view path) {
  const MountEntry* best = nullptr;
  const std::wstring widePath = Utf8ToWideString(path);
  for (const MountEntry& mount : mounts) {
    if (!IsFolderPrefix(Utf8ToWideString(mount.mountPoint), widePath)) continue;
    // A later mount over the same point hides the earlier one.
    if (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size()) best = &mount;
  }
  return best;
}

std::vector<std::wstring> FixedDriveRoots(const std::vector<MountEntry>& mounts,
                                          const std::wstring& home,
                                          const std::function<bool(const std::string&)>& canWrite) {
  std::vector<std::wstring> roots;
  std::set<std::string> devices;
  if (!home.empty()) {
    roots.push_back(home);
    // Marks the home folder's device as taken, so its own mount point is not listed as a second
    // drive.
    if (const MountEntry* system = MountOfPath(mounts, WideToUtf8String(home))) {
      devices.insert(system->device);
    }
  }
  for (const MountEntry& mount : mounts) {
    if (!IsFixedMount(mount) || devices.count(mount.device) != 0) continue;
    if (!canWrite(mount.mountPoint)) continue;
    // Recorded only after the write check, so a device refused at one mount point can still be
    // listed through a later, writable one.
    devices.insert(mount.device);
    roots.push_back(Utf8ToWideString(mount.mountPoint));
  }
  return roots;
}

// Reads both mount files again on each call; code with several related questions gets answers from
// one snapshot by keeping a single CDriveTable.
std::vector<std::wstring> ListFixedDrives() { return CDriveTable::Live().Roots(); }

std::wstring GetSystemDriveRoot() { return GetHomeFolder(); }

std::wstring GetFileSystemName(const std::wstring& root) {
  return CDriveTable::Live().FileSystemName(root);
}

uint64_t GetFreeSpaceMB(const std::wstring& path) { return CDriveTable::Live().FreeSpaceMB(path); }

bool PathIsOnFixedDrive(const std::wstring& path) {
  return CDriveTable::Live().IsOnFixedDrive(path);
}

}  // namespace platform
