// The client program: one main instance per user, the crash handler, the application and its
// shutdown, in the order the entry runs them.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BuildConfig.h"
#include "app/AfterFirstPaint.h"
#include "app/AppEntry.h"
#include "app/AppProcess.h"
#include "app/CrashHandler.h"
#include "app/QvAudioApp.h"
#include "app/SingleInstance.h"
#include "base/AppPaths.h"
#include "base/GlobalDefine.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "browser/CefMgr.h"
#include "media/SystemVolume.h"
#include "media/VlcInstanceHolder.h"
#include "media/VlcSoundOutput.h"
#include "net/HttpGlobal.h"
#include "platform/BrokenDisplay.h"
#include "platform/DebugOutput.h"
#include "platform/ExitGuard.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessHeap.h"
#include "platform/Unicode.h"

namespace {

class ProcessSteps : public IAppEntrySteps {
 public:
  ProcessSteps(int argc, char** argv, std::wstring brandKey)
      : _app(argc, argv), _brandKey(std::move(brandKey)) {}

  bool CheckSingleInstance() override {
    switch (SingleInstance::Instance().Check(_brandKey)) {
      case SingleInstance::Outcome::kHandedOver:
        return true;
      case SingleInstance::Outcome::kOtherNotAnswering:
        std::fprintf(stderr, "%s\n", SingleInstance::NotAnsweringText().c_str());
        return true;
      default:
        return false;
    }
  }
  void KillLeftoverInstances() override {
    const int killed = SingleInstance::Instance().KillLeftoverInstances(
        platform::WideToUtf8String(CrashHandler::GetExePath()));
    if (killed > 0) std::fprintf(stderr, "ended %d leftover process(es) of this program\n", killed);
  }
  void InstallCrashHandler(const std::wstring& commandLine) override {
    CrashHandler::Instance().Install(commandLine, L"");
  }
  int InitBrowserEngine() override {
    // Only settings here: the engine itself starts with the first browser, after the first
    // paint.
    CefMgr::Instance().SetCloseCallback(&OnAllBrowsersClosed);
    return CefMgr::Instance().InitCef(GetCefPlugDir());
  }
  void DebugOutput(const std::string& text) override {
    platform::OutputDebugText(platform::Utf8ToWideString(text));
  }
  bool InstallerRunning() override {
    return platform::NamedMutex::Exists(_brandKey + L"_SetupMutex_Setup");
  }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void HttpGlobalInit() override { ::HttpGlobalInit(); }
  void StartVlcInstance() override {
    VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
    if (holder.Get() != nullptr) return;
    holder._pluginPath.clear();
    // Not before the main window stands (the plug-in scan holds the dynamic loader for most of
    // a second), and only once a page with a player is built: a start that never previews a
    // video loads no libvlc plug-in. A player that comes first waits for the instance.
    AfterFirstPaint::Instance().Add([&holder] {
      // Whether the preview's sound goes to a sound server, asked off the window's thread with
      // the instance, so that the first preview finds the answer waiting; the pages' mute
      // notice, which reads the system's volume as a play starts, with it. Not at every start:
      // one that never plays anything loads no sound library.
      holder.AllowStart([] {
        VlcSoundOutput::AskServer();
        AskSystemVolume();
      });
    });
  }
  void UnregisterDownloadedFonts() override { ::UnregisterDownloadedFonts(); }
  bool AppInit() override { return _app.Init(); }
  void AppRun() override { _app.Run(); }
  // The holder waits for its creation thread (5000 ms) and releases the instance when the
  // process ends.
  void EndVlcInstance() override {}
  void ShutdownBrowserEngine() override { CefMgr::ShutdownCef(); }
  void HttpGlobalCleanup() override { ::HttpGlobalCleanup(); }
  bool RunSetupAtExit() override { return GetRunSetupAtExitFlag(); }
  void RunDownloadedInstaller() override { ::RunDownloadedInstaller(); }
  void DisableCrashHandler() override { CrashHandler::Instance().SetDisabled(true); }
  void LogExitBanner() override { ::LogExitBanner(); }

 private:
  QvAudioApp _app;
  std::wstring _brandKey;
};

}  // namespace

int main(int argc, char** argv) {
  // For the whole run: a library's exit() on this thread then stops the work and ends the
  // process before anything is destroyed; one on another thread has this thread do it. Gone
  // before main returns, the program's own end.
  const platform::ExitGuard exitGuard(&StopAfterLibraryExit, &ExitOnWindowThread);
  // What the stop and the crash handler ask when a library gives up: whether the display went.
  platform::WatchDisplay(std::getenv("DISPLAY"));
  platform::ApplyProcessHeapPolicy();
  // Before the first media-information read: Chinese paths need a UTF-8 character type, and
  // numbers keep their '.' in every text the program writes.
  std::setlocale(LC_ALL, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  const std::wstring brandKey = GetChannel(QV_BRAND_KEY);
  std::wstring commandLine;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) commandLine += L' ';
    commandLine += platform::Utf8ToWideString(argv[i]);
  }
  const char* probe = std::getenv("QV_STARTUP_PROBE");
  QvAudioApp::SetFirstPaintProbe(probe != nullptr && *probe == '1');
  ProcessSteps steps(argc, argv, brandKey);
  const int exitCode = RunAppEntry(commandLine, steps);
  if (g_pLogger != nullptr) g_pLogger->Shutdown();
  return exitCode;
}
