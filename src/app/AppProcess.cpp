#include "app/AppProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/AppLogic.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "media/MediaLibraryBinding.h"
#include "media/MediaLibraryStart.h"
#include "pages/MainWnd.h"
#include "ui/UIMgr.h"

extern char** environ;

bool UnregisterDownloadedFonts() { return true; }

bool RunDownloadedInstaller() { return RunDownloadedInstaller(GetPluginDir()); }

bool RunDownloadedInstaller(const std::wstring& pluginDir) {
  if (pluginDir.empty()) return false;
  const std::string installer = WideToUtf8(pluginDir + L"Setup.exe");
  struct stat st {};
  if (::stat(installer.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The download leaves the file without its execute bit; it came only over verified https
  // and only for a newer version.
  ::chmod(installer.c_str(), st.st_mode | S_IXUSR);
  std::string quiet = "-q";
  char* argv[] = {const_cast<char*>(installer.c_str()), quiet.data(), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, installer.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) LOG_ERROR(L"the installer could not be started: %hs", std::strerror(rc));
  return true;
}

void OnAllBrowsersClosed() {
  if (auto wnd = AppMainWnd()) {
    wnd->SetBrowsersClosed();
    wnd->FinishExit();
  }
}

void UnloadMediaLibraryAndExitLogic() {
  // A binding still under way keeps the library; unbinding under it would race with it.
  if (CloseMediaPlayerInit()) UnbindMediaLibrary();
  ExitLogic();
}

std::wstring CheckUserFolderWritable(const std::wstring& appDataDir) {
  if (appDataDir.empty()) {
    return L"无法确定用户数据文件夹（HOME 或 XDG_DATA_HOME 未设置），设置和日志不会被保存。";
  }
  const std::string probe = WideToUtf8(appDataDir) + "/.write-test";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return L"";
  }
  const int error = errno;
  return L"用户数据文件夹 " + appDataDir + L" 无法写入（" + Utf8ToWide(std::strerror(error)) +
         L"），设置、登录信息和日志不会被保存。";
}

bool CanShowWindows() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}
