#pragma once

#include <string>

// The process entry's order of steps, with every step behind this interface so the order, the
// early returns and the exit codes can be checked without starting a client.
class IAppEntrySteps {
 public:
  virtual ~IAppEntrySteps() = default;
  // True when another main instance runs and was asked to come forward.
  virtual bool CheckSingleInstance() = 0;
  virtual void KillLeftoverInstances() = 0;
  virtual void InstallCrashHandler(const std::wstring& commandLine) = 0;
  // 0 or more: this process was an engine sub-process that has ended; -1: the engine is up;
  // -9999: it cannot be initialised.
  virtual int InitBrowserEngine() = 0;
  virtual void DebugOutput(const std::string& text) = 0;
  // Whether an installer holds its mutex right now.
  virtual bool InstallerRunning() = 0;
  virtual void SleepMs(int ms) = 0;
  virtual void HttpGlobalInit() = 0;
  virtual void StartVlcInstance() = 0;
  virtual void UnregisterDownloadedFonts() = 0;
  virtual bool AppInit() = 0;
  virtual void AppRun() = 0;
  // Waits for the libvlc creation (5000 ms at most) and releases the instance.
  virtual void EndVlcInstance() = 0;
  virtual void ShutdownBrowserEngine() = 0;
  virtual void HttpGlobalCleanup() = 0;
  virtual bool RunSetupAtExit() = 0;
  virtual void RunDownloadedInstaller() = 0;
  virtual void DisableCrashHandler() = 0;
  virtual void LogExitBanner() = 0;
};

// The process's exit codes. 0: a normal end, also when the session asked the client to stop
// (SIGTERM, SIGHUP, SIGINT), and a second start that hands over to the running client; a second
// such signal during that stop ends the process at once with 128 + the signal. The negative
// codes below reach the system as their low byte: 255 while an installer of the program still
// runs after 10 seconds, 24 when the start failed (no display, one that cannot be reached, or
// one that does not answer within 15 seconds; an unreadable skin package: the reason is on
// standard error and in the log).
inline constexpr int kExitInstallerRunning = -1;
inline constexpr int kExitStartFailed = -1000;
// The connection to the X display broke (the server ended, a remote session dropped) and the
// window library called exit(): the client stopped its work as on SIGTERM and ended with this.
// The same code, without that stop, when a library faulted on the broken connection (the GL
// driver can while the application object is being made).
inline constexpr int kExitDisplayGone = 3;
// Another library called exit(), on the UI thread or on any other (the UI thread then runs the
// stop, once, and the calling thread waits for the end): the same stop, this code.
inline constexpr int kExitEndedByLibrary = 4;
inline constexpr int kEngineInitFailed = -9999;
inline constexpr int kInstallerWaits = 100;
inline constexpr int kInstallerWaitMs = 100;

// Runs the process: single instance (unless the command line holds "--type"), crash handler,
// browser engine, installer wait, HTTP, libvlc, the application, and the shutdown. Returns the
// process's exit code.
int RunAppEntry(const std::wstring& commandLine, IAppEntrySteps& steps);
