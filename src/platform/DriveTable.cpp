/*
 * Answers drive questions from two mount lists taken at construction, so a table is a snapshot
 * that later mounts do not change. Free space is the exception: a live table asks the system at
 * each call. Callers pass wide paths while mount entries hold UTF-8, so lookups convert first.
 */
#include "platform/DriveTable.h"

#include "platform/Unicode.h"
#include "platform/XdgFolders.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace platform {
namespace {

std::vector<MountEntry> MountsInFile(const char* path) {
  // A file that cannot be opened reads as empty text and so gives no mounts.
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return ParseMounts(text);
}

// Bind mounts of single files (as containers use) are no drives.
bool CanWriteFolder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

uint64_t LiveFreeSpaceMB(const std::wstring& path) {
  struct statvfs info {};
  if (path.empty() || ::statvfs(WideToUtf8String(path).c_str(), &info) != 0) return 0;
  // The cast comes first so the product is formed in 64 bits. The shift rounds down to whole MiB:
  // 1,000,000 blocks of 4096 bytes give 3906.
  return (static_cast<uint64_t>(info.f_bavail) * info.f_frsize) >> 20;
}

bool InRemovableArea(std::wstring_view path) {
  return IsFolderPrefix(L"/media", path) || IsFolderPrefix(L"/run/media", path);
}

}  // namespace

// Members initialise in declaration order, so _roots must stay declared after _mounted and _home:
// it reads those members, the parameters being moved from by then.
CDriveTable::CDriveTable(std::vector<MountEntry> mounted, std::vector<MountEntry> configured,
                         std::wstring home, const FolderCheck& canWrite, FreeSpace freeMB)
    : _mounted(std::move(mounted)),
      _configured(std::move(configured)),
      _home(std::move(home)),
      _roots(FixedDriveRoots(_mounted, _home, canWrite)),
      _freeMB(std::move(freeMB)) {}

CDriveTable CDriveTable::Live() {
  return CDriveTable(MountsInFile("/proc/self/mounts"), MountsInFile("/etc/fstab"), GetHomeFolder(),
                     CanWriteFolder, LiveFreeSpaceMB);
}

std::wstring CDriveTable::FileSystemName(const std::wstring& path) const {
  if (path.empty()) return {};
  const MountEntry* mount = MountOfPath(_mounted, WideToUtf8String(path));
  return mount ? Utf8ToWideString(mount->fileSystem) : std::wstring();
}

uint64_t CDriveTable::FreeSpaceMB(const std::wstring& path) const { return _freeMB(path); }

bool CDriveTable::IsOnFixedDrive(const std::wstring& path) const {
  for (const std::wstring& root : _roots) {
    if (IsFolderPrefix(root, path)) return true;
  }
  return false;
}

bool CDriveTable::FileSystemIsMounted(const std::wstring& path) const {
  if (path.empty() || path.front() != L'/') return false;
  const std::string utf8 = WideToUtf8String(path);
  const MountEntry* holder = MountOfPath(_mounted, utf8);
  if (holder == nullptr) return false;
  // A configured mount deeper than the one holding the path now is a file system that is not
  // mounted: the path would land in the empty folder beneath it.
  const MountEntry* meant = MountOfPath(_configured, utf8);
  // With /mnt/data configured but not mounted, /mnt/data/x is held by "/" (length 1) but meant for
  // a mount point of length 9, so the answer is false.
  if (meant != nullptr && meant->mountPoint.size() > holder->mountPoint.size()) return false;
  if (InRemovableArea(path)) {
    const std::wstring point = Utf8ToWideString(holder->mountPoint);
    // The holder must sit strictly below the media folders: for /media/usb/a, neither "/" nor a
    // mount on /media itself is enough.
    return InRemovableArea(point) && point != L"/media" && point != L"/run/media";
  }
  return true;
}

}  // namespace platform
