#include "base/AppPaths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/FileUtil.h"
#include "base/RunLeftovers.h"
#include "base/SystemInfo.h"
#include "platform/IniFile.h"
#include "platform/ProgramPath.h"
#include "platform/Unicode.h"
#include "platform/XdgFolders.h"

namespace {

// MiB thresholds of the store choice.
constexpr uint64_t kRoomyMB = 10240;
constexpr uint64_t kTooSmallMB = 50;
constexpr std::size_t kPathBuffer = 260;

std::wstring Created(const std::wstring& path) {
  if (!path.empty()) CreateDirectoryRecursive(path);
  return path;
}

// Empty when the per-user folder is unknown, so nothing lands at the file-system root.
std::wstring UnderAppData(const wchar_t* tail) {
  const std::wstring root = GetAppDataDir();
  return root.empty() ? std::wstring() : Created(root + tail);
}

std::wstring StorePathFile() { return GetConfigDir() + L"QvAudioStorePath.txt"; }
std::wstring OutputPathFile() { return GetConfigDir() + L"QvAudioOutputPath.txt"; }

// The file systems the store may go on: the Windows names the choice was made for, and the
// Linux local ones with files over 4 GiB ("vfat" is FAT32, which the choice refuses).
bool AcceptedStoreFileSystem(const std::wstring& name) {
  static const wchar_t* const kAccepted[] = {
      L"NTFS", L"FAT", L"fat",      L"exFAT", L"ext4",  L"ext3", L"ext2",  L"xfs",    L"btrfs",
      L"f2fs", L"jfs", L"reiserfs", L"zfs",   L"exfat", L"ntfs", L"ntfs3", L"fuseblk"};
  for (const wchar_t* accepted : kAccepted) {
    if (name == accepted) return true;
  }
  return false;
}

std::wstring StoreChild(const wchar_t* name) { return Created(GetStorePath() + L"/" + name); }

}  // namespace

std::wstring CollapseSeparators(std::wstring path) {
  std::wstring out;
  out.reserve(path.size());
  for (wchar_t c : path) {
    if (c == L'/' && !out.empty() && out.back() == L'/') continue;
    out += c;
  }
  return out;
}

std::wstring GetModuleDir() {
  const std::wstring program = platform::GetProgramPath();
  const std::size_t slash = program.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1);
}

std::wstring GetAppDataDir() {
  const std::wstring appData = platform::GetAppDataFolder();
  if (appData.empty()) return {};
  return Created(appData + L"/" + GetChannel(L"") + L"Vuzad");
}

std::wstring GetConfigDir() { return UnderAppData(L"/Config/"); }
std::wstring GetUserInfoDir() { return UnderAppData(L"/UserInfo"); }
std::wstring GetLogDir() { return UnderAppData(L"/Log"); }
std::wstring GetApplicationIdDir() { return UnderAppData(L"/ApplicationId"); }
std::wstring GetDumpDir() { return UnderAppData(L"/Dump/"); }
std::wstring GetJobRecordDir() { return UnderAppData(L"/Jobs/"); }
std::wstring GetPluginDir() { return UnderAppData(L"/plugin/"); }
std::wstring GetFFmpegPluginDir() {
  const std::wstring plugin = GetPluginDir();
  return plugin.empty() ? plugin : Created(plugin + L"ffmpeg/");
}
std::wstring GetAppImageDir() { return UnderAppData(L"/Image/"); }
std::wstring GetCefCacheDir() { return UnderAppData(L"/CefCache"); }
std::wstring GetCefLogDir() {
  const std::wstring cache = GetCefCacheDir();
  return cache.empty() ? cache : Created(cache + L"/CefLog");
}
std::wstring GetCefPlugDir() { return Created(GetModuleDir() + L"cefplug"); }

std::wstring ChooseStoreDrive(const std::wstring& systemRoot,
                              const std::vector<DriveChoiceInfo>& drives) {
  const DriveChoiceInfo* choice = nullptr;
  const DriveChoiceInfo* firstOther = nullptr;
  bool firstOtherExcluded = false;
  for (const DriveChoiceInfo& drive : drives) {
    if (drive.root == systemRoot) {
      if (drives.size() == 1) choice = &drive;
      continue;
    }
    if (firstOther == nullptr) firstOther = &drive;
    if (drive.fileSystem.empty()) continue;
    bool excluded = !AcceptedStoreFileSystem(drive.fileSystem);
    if (!excluded && drive.freeMB > kRoomyMB) {
      choice = &drive;
      break;
    }
    excluded = excluded || drive.freeMB < kTooSmallMB;
    if (excluded && &drive == firstOther) firstOtherExcluded = true;
  }
  if (choice != nullptr) return choice->root;
  if (firstOther != nullptr && !firstOtherExcluded) return firstOther->root;
  return systemRoot;
}

namespace {

std::wstring StoredStorePath() {
  return CollapseSeparators(
      platform::GetPrivateProfileString(L"path", L"storepath", L"", kPathBuffer, StorePathFile()));
}

// The stored folder, read once by the caller, or a new one chosen among the drives.
std::wstring StorePathFrom(const std::wstring& stored, const platform::CDriveTable& drives) {
  if (!stored.empty()) {
    // A folder the user picked on a mounted disk but deleted since is made again; one on a
    // disk taken away must not be made in the empty folder its mount leaves behind.
    if (FolderExists(stored) || DriveOfPathExists(stored, drives)) return Created(stored);
  }
  std::vector<DriveChoiceInfo> choices;
  for (const std::wstring& root : drives.Roots()) {
    choices.push_back({root, drives.FileSystemName(root), drives.FreeSpaceMB(root)});
  }
  const std::wstring store = CollapseSeparators(ChooseStoreDrive(drives.SystemRoot(), choices) +
                                                L"/" + GetChannel(L"") + L"Vuzad");
  std::fprintf(stderr, "store folder: %s\n", platform::WideToUtf8String(store).c_str());
  CreateDirectoryRecursive(store);
  SetStorePath(store);
  return store;
}

}  // namespace

// Every store folder is asked for through here, often many times in a row; the live drive table
// reads the mount tables and asks each disk for its free space, which a stored folder that is
// there does not need.
std::wstring GetStorePath() {
  const std::wstring stored = StoredStorePath();
  if (!stored.empty() && FolderExists(stored)) return Created(stored);
  return StorePathFrom(stored, platform::CDriveTable::Live());
}

std::wstring GetStorePath(const platform::CDriveTable& drives) {
  return StorePathFrom(StoredStorePath(), drives);
}

std::wstring GetStoreImageDir() { return StoreChild(L"Image/"); }
std::wstring GetStoreAudioDir() { return StoreChild(L"Vuzad/"); }
std::wstring GetStoreVideoDir() { return StoreChild(L"Video/"); }
std::wstring GetStoreOtherDir() { return StoreChild(L"Other/"); }
std::wstring GetStoreDocDir() { return StoreChild(L"Doc/"); }
std::wstring GetStoreTempDir() {
  // The user may have chosen a store folder that holds a "Temp" of the user's own.
  const std::wstring temp = GetStorePath() + L"/Temp/";
  CreateRunFolder(temp);
  return temp;
}
std::wstring StoredStoreTempDir() {
  const std::wstring stored = StoredStorePath();
  return stored.empty() ? stored : stored + L"/Temp/";
}
std::wstring GetStoreFontDir() { return StoreChild(L"Font/"); }

std::wstring StorePathToSave(const std::wstring& path) {
  return CollapseSeparators(WithoutBlanksAroundNames(path));
}

bool StorePathFits(const std::wstring& path) { return platform::Utf16Length(path) < kPathBuffer; }

bool SetStorePath(const std::wstring& path) {
  return platform::WritePrivateProfileString(L"path", L"storepath", StorePathToSave(path),
                                             StorePathFile());
}

void SetOutputPath(const std::wstring& path) {
  platform::WritePrivateProfileString(L"path", L"outputPath", path, OutputPathFile());
}

std::wstring ChooseOutputDrive(const std::wstring& systemRoot,
                               const std::vector<std::wstring>& roots,
                               const std::function<uint64_t(const std::wstring&)>& freeMB) {
  std::wstring best;
  uint64_t bestFree = 0;
  for (const std::wstring& root : roots) {
    if (root == systemRoot) continue;
    if (!CanCreateFileIn(root)) continue;
    const uint64_t free = freeMB(root);
    if (free > bestFree) {
      best = root;
      bestFree = free;
    }
  }
  return best.empty() ? systemRoot : best;
}

std::wstring ChooseDefaultOutputDrive() {
  return ChooseDefaultOutputDrive(platform::CDriveTable::Live());
}

std::wstring ChooseDefaultOutputDrive(const platform::CDriveTable& drives) {
  return ChooseOutputDrive(
      drives.SystemRoot(), drives.Roots(),
      [&drives](const std::wstring& root) { return drives.FreeSpaceMB(root); });
}

std::wstring GetOutputPath() { return GetOutputPath(platform::CDriveTable::Live()); }

std::wstring GetOutputPath(const platform::CDriveTable& drives) {
  std::wstring path =
      platform::GetPrivateProfileString(L"path", L"outputPath", L"", kPathBuffer, OutputPathFile());
  // Bytes that were no text come back as replacement characters: a damaged file names no
  // folder, as an emptied one does not.
  if (path.empty() || path.find(L'\uFFFD') != std::wstring::npos) {
    path = ChooseDefaultOutputDrive(drives) + L"/" + GetChannel(L"") + L"AudioOutput/";
  }
  // On a disk that is away it would be made in the empty mount point, on the system disk, and
  // hidden once the disk is back; the pages name it and a job's start says the disk is missing.
  if (DriveOfPathExists(path, drives)) CreateDirectoryRecursive(path);
  return path;
}
