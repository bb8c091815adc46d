/*
 * Drives one process from start to exit through the steps interface: checks that can end it early
 * come first, then the services the application needs, then AppRun and the shutdown.
 */
#include "app/AppEntry.h"

int RunAppEntry(const std::wstring& commandLine, IAppEntrySteps& steps) {
  const bool subProcess = commandLine.find(L"--type") != std::wstring::npos;
  if (!subProcess) {
    if (steps.CheckSingleInstance()) return 0;
    steps.KillLeftoverInstances();
  }
  steps.InstallCrashHandler(commandLine);
  const int engine = steps.InitBrowserEngine();
  // A sub-process leaves here with its own code, before the installer wait. Both -1 and -9999 go
  // on, so a failed engine does not stop the start.
  if (engine >= 0) return engine;
  if (engine == kEngineInitFailed) steps.DebugOutput("Cef 初始化失败");

  bool installerGone = false;
  for (int attempt = 0; attempt < kInstallerWaits && !installerGone; ++attempt) {
    installerGone = !steps.InstallerRunning();
    if (!installerGone) steps.SleepMs(kInstallerWaitMs);
  }
  if (!installerGone) return kExitInstallerRunning;

  steps.HttpGlobalInit();
  steps.StartVlcInstance();
  steps.UnregisterDownloadedFonts();
  int exitCode = 0;
  if (!steps.AppInit()) {
    steps.UnregisterDownloadedFonts();
    exitCode = kExitStartFailed;
  } else {
    steps.AppRun();
    steps.UnregisterDownloadedFonts();
    steps.EndVlcInstance();
    exitCode = 0;
  }
  steps.ShutdownBrowserEngine();
  steps.HttpGlobalCleanup();
  if (steps.RunSetupAtExit()) steps.RunDownloadedInstaller();
  steps.DisableCrashHandler();
  steps.LogExitBanner();
  return exitCode;
}
