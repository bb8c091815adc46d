#include "platform/Drives.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/Unicode.h"
#include "platform/XdgFolders.h"

namespace platform {
namespace {

std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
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

std::vector<MountEntry> LiveMounts() {
  std::ifstream in("/proc/self/mounts", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseMounts(text);
}

bool CanWrite(const std::string& folder) { return ::access(folder.c_str(), W_OK) == 0; }

}  // namespace

bool IsFolderPrefix(std::wstring_view prefix, std::wstring_view path) {
  while (prefix.size() > 1 && prefix.back() == L'/') prefix.remove_suffix(1);
  if (prefix == L"/") return !path.empty() && path.front() == L'/';
  if (path.substr(0, prefix.size()) != prefix) return false;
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
    std::size_t at = 0;
    int count = 0;
    while (count < 3 && at < line.size()) {
      const std::size_t space = line.find(' ', at);
      fields[count++] = line.substr(at, space == std::string_view::npos ? line.npos : space - at);
      if (space == std::string_view::npos) break;
      at = space + 1;
    }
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
    if (const MountEntry* system = MountOfPath(mounts, WideToUtf8String(home))) {
      devices.insert(system->device);
    }
  }
  for (const MountEntry& mount : mounts) {
    if (!IsFixedMount(mount) || devices.count(mount.device) != 0) continue;
    // Bind mounts of single files (as containers use) are no drives.
    std::error_code error;
    if (!std::filesystem::is_directory(mount.mountPoint, error)) continue;
    if (!canWrite(mount.mountPoint)) continue;
    devices.insert(mount.device);
    roots.push_back(Utf8ToWideString(mount.mountPoint));
  }
  return roots;
}

std::vector<std::wstring> ListFixedDrives() {
  return FixedDriveRoots(LiveMounts(), GetHomeFolder(), CanWrite);
}

std::wstring GetSystemDriveRoot() { return GetHomeFolder(); }

std::wstring GetFileSystemName(const std::wstring& root) {
  if (root.empty()) return {};
  const std::vector<MountEntry> mounts = LiveMounts();
  const MountEntry* mount = MountOfPath(mounts, WideToUtf8String(root));
  return mount ? Utf8ToWideString(mount->fileSystem) : std::wstring();
}

uint64_t GetFreeSpaceMB(const std::wstring& path) {
  struct statvfs info {};
  if (path.empty() || ::statvfs(WideToUtf8String(path).c_str(), &info) != 0) return 0;
  return (static_cast<uint64_t>(info.f_bavail) * info.f_frsize) >> 20;
}

bool PathIsOnFixedDrive(const std::wstring& path) {
  for (const std::wstring& root : ListFixedDrives()) {
    if (IsFolderPrefix(root, path)) return true;
  }
  return false;
}

}  // namespace platform
