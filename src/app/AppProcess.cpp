#include "app/AppProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AppEntry.h"
#include "app/AppLogic.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/StartupWrites.h"
#include "media/MediaLibraryBinding.h"
#include "media/MediaLibraryStart.h"
#include "pages/MainWnd.h"
#include "platform/BrokenDisplay.h"
#include "platform/ChildProcess.h"
#include "ui/UIMgr.h"

#include <QCoreApplication>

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
  platform::ChildProcessOptions options;
  options.program = installer;
  options.args = {"-q"};
  // It replaces the client's files: it must not end with the client, nor take its signals.
  options.newSession = true;
  const int error = platform::StartDetached(std::move(options));
  if (error != 0) LOG_ERROR(L"the installer could not be started: %hs", std::strerror(error));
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

int StopAfterLibraryExit() {
  const bool displayGone = platform::DisplayGone();
  if (displayGone) {
    LOG_ERROR(
        L"the connection to the display broke: the work in progress stops and the client ends");
    std::fputs("the display went away: the work in progress was stopped\n", stderr);
  } else {
    LOG_ERROR(L"a library ended the program: the work in progress stops and the client ends");
  }
  // The held start-up files are this run's too: a new user's settings and device id.
  FlushStartupWrites();
  ExitLogicWithoutWindows();
  LogExitBanner();
  if (g_pLogger != nullptr) g_pLogger->Shutdown();
  return displayGone ? kExitDisplayGone : kExitEndedByLibrary;
}

void ExitOnWindowThread() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) ::_exit(StopAfterLibraryExit());
  QMetaObject::invokeMethod(
      app, [] { std::exit(kExitEndedByLibrary); }, Qt::QueuedConnection);
}

void LogExitBanner() { ::LogFormat(g_pLogger, __LINE__, 4, kExitBannerSource, kExitBanner); }

std::wstring CheckUserFolderWritable(const std::wstring& appDataDir) {
  if (appDataDir.empty()) {
    return L"无法确定用户数据文件夹（HOME 或 XDG_DATA_HOME 未设置），设置和日志不会被保存。";
  }
  const int error = FileCreationErrorIn(appDataDir);
  if (error == 0) return L"";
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
