/*
 * Finds the FFmpeg program in a plug-in folder and tests whether it can be run, by default in the
 * folder GetFFmpegInstallPath gives.
 */
#include "base/FFmpegPlugin.h"

#include "base/AppPaths.h"
#include "platform/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

std::wstring GetFFmpegInstallPath() { return GetFFmpegPluginDir(); }

std::wstring FFmpegProgramIn(const std::wstring& folder) {
  if (folder.empty()) return {};
  return folder.back() == L'/' ? folder + L"ffmpeg" : folder + L"/ffmpeg";
}

bool IsFFmpegPlugInInstalledIn(const std::wstring& folder) {
  if (folder.empty()) return false;
  // The Linux archive holds only the program; the media libraries come from the system.
  const std::string path = platform::WideToUtf8String(FFmpegProgramIn(folder));
  struct stat info {};
  // stat follows links, so a link to a regular file passes. X_OK alone would also accept a
  // searchable folder of that name.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool IsFFmpegPlugInInstalled() { return IsFFmpegPlugInInstalledIn(GetFFmpegInstallPath()); }
