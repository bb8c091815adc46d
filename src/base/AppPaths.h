#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/DriveTable.h"

// Where the program keeps everything on disk. Every getter except GetModuleDir builds its path
// on each call and creates the folder (with its parents) before returning it; creation failures are
// not reported. The per-user folder is <application-data folder>/<channel key>Vuzad; when the
// application-data folder is unknown every per-user getter answers an empty path instead of one at
// the root of the file system.

std::wstring GetModuleDir();  // ends with '/', not created
std::wstring GetAppDataDir();
std::wstring GetConfigDir();  // ends with '/'
std::wstring GetUserInfoDir();
std::wstring GetLogDir();
std::wstring GetApplicationIdDir();
std::wstring GetDumpDir();          // ends with '/'
std::wstring GetJobRecordDir();     // ends with '/'; records of what media jobs made
std::wstring GetPluginDir();        // ends with '/'
std::wstring GetFFmpegPluginDir();  // ends with '/'
std::wstring GetAppImageDir();      // ends with '/'
std::wstring GetCefCacheDir();
std::wstring GetCefLogDir();
std::wstring GetCefPlugDir();

// The stored store folder while its file system is mounted, else a fresh choice (written back).
std::wstring GetStorePath();
std::wstring GetStorePath(const platform::CDriveTable& drives);
std::wstring GetStoreImageDir();  // each store folder ends with '/'
std::wstring GetStoreAudioDir();
std::wstring GetStoreVideoDir();
std::wstring GetStoreOtherDir();
std::wstring GetStoreDocDir();
// The store's "Temp" folder; one made here is the run's (base/RunLeftovers.h, CreateRunFolder).
std::wstring GetStoreTempDir();
// The same folder's path as the stored store folder names it, made by nothing: for telling
// whether a path lies in it. Empty while no store folder is stored.
std::wstring StoredStoreTempDir();
std::wstring GetStoreFontDir();
std::wstring GetOutputPath();
std::wstring GetOutputPath(const platform::CDriveTable& drives);

// The folder as SetStorePath keeps it, and as every later read gives it back: no name in it
// begins or ends with a blank, no separator is doubled. Empty for blanks alone.
std::wstring StorePathToSave(const std::wstring& path);
// Whether the settings file gives the folder back whole: it reads at most 259 UTF-16 units.
bool StorePathFits(const std::wstring& path);
bool SetStorePath(const std::wstring& path);
void SetOutputPath(const std::wstring& path);
std::wstring ChooseDefaultOutputDrive();
std::wstring ChooseDefaultOutputDrive(const platform::CDriveTable& drives);

struct DriveChoiceInfo {
  std::wstring root;
  std::wstring fileSystem;
  uint64_t freeMB = 0;
};

// The drive for the store folder: a drive other than the system drive with an accepted file
// system and more than 10240 MiB free at once, else the first other drive unless it was
// excluded (refused file system, or under 50 MiB free), else the system drive.
std::wstring ChooseStoreDrive(const std::wstring& systemRoot,
                              const std::vector<DriveChoiceInfo>& drives);

// The drive other than the system drive, writable, with the most free MiB (the earlier on
// equal values, never one with 0); else the system drive.
std::wstring ChooseOutputDrive(const std::wstring& systemRoot,
                               const std::vector<std::wstring>& roots,
                               const std::function<uint64_t(const std::wstring&)>& freeMB);

// Every run of '/' becomes one.
std::wstring CollapseSeparators(std::wstring path);
