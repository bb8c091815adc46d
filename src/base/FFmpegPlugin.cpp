#include "base/FFmpegPlugin.h"

#include "base/AppPaths.h"
#include "platform/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

std::wstring GetFFmpegInstallPath() { return GetFFmpegPluginDir(); }

bool IsFFmpegPlugInInstalledIn(const std::wstring& folder) {
  if (folder.empty()) return false;
  // The Linux archive holds only the program; the media libraries come from the system.
  static const wchar_t* const kFiles[] = {L"ffmpeg"};
  for (const wchar_t* name : kFiles) {
    const std::string path = platform::WideToUtf8String(folder + L"/" + name);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(path.c_str(), X_OK) != 0) {
      return false;
    }
  }
  return true;
}

bool IsFFmpegPlugInInstalled() { return IsFFmpegPlugInInstalledIn(GetFFmpegInstallPath()); }
