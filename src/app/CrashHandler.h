#pragma once

#include "platform/CrashSignals.h"

#include <atomic>
#include <string>

// Everything the report needs that is known before a crash; gathered at installation because a
// crashing process can no longer allocate, read files or resolve names safely.
struct CrashEnvironment {
  std::wstring dumpFolder;   // the per-user "Dump" folder; nothing is written when empty
  std::wstring programPath;  // the running program, restarted by the reporter
  std::wstring appVersion;
  std::wstring deviceId;  // "pcid"
  std::wstring osDescription;
  std::wstring localIp;
  std::wstring brandKey;  // names the program's single-instance mutex
};

// Reports a fatal fault of the main process: "core_errfile.dat" (UTF-16LE text, no byte-order
// mark) and "core_errfile.dmp" in the "Dump" folder, then the reporter "Bravek" beside the
// program, started with the six arguments it expects. Sub-processes and a process that is
// shutting down report nothing. A fault while the X server has ended the main process's
// connection is the display going away under a library that still used it: no files, no
// reporter (it would have no display either), the log's last entries (see
// PrepareDisplayGoneEntries), and the display's own exit code. The display is the one watched
// (platform/BrokenDisplay.h).
class CrashHandler {
 public:
  enum ProcessKind { kMain = 0, kGpu = 1, kRenderer = 2, kPlugin = 3, kOtherSubProcess = 4 };

  static CrashHandler& Instance();

  void Install(const std::wstring& commandLine, const std::wstring& extraText);
  // The same, with the environment given instead of gathered.
  void Install(const std::wstring& commandLine, const std::wstring& extraText,
               const CrashEnvironment& environment);

  const std::wstring& GetExtraText() const { return _extraText; }
  int GetProcessKind() const { return _processKind; }
  // Set by the normal shutdown so that a fault during final teardown is not reported.
  void SetDisabled(bool disabled) { _disabled.store(disabled); }
  bool IsDisabled() const { return _disabled.load(); }

  // The log's last entries for a fault after the display went away ("the connection to the
  // display broke…", the exit banner), made now and written by the filter straight into
  // `logFile` (opened now; the file the log writes to): a signal handler can neither format,
  // open nor queue for the log's writer. Called once the log is named, before the window
  // library connects; a later call replaces the entries.
  void PrepareDisplayGoneEntries(const std::wstring& logFile);

  // The signal-handler side; async-signal-safe.
  static void Filter(const platform::CrashSignalInfo& info);

  static CrashEnvironment DefaultEnvironment();
  static int ProcessKindFromCommandLine(const std::wstring& commandLine);

  static std::wstring GetExePath();
  static std::wstring GetExeFileName();
  static std::wstring GetExeFolder();
  static std::wstring GetLocalIp();
  static std::wstring GetOSDescription();
  void DeleteOldCrashFiles() const;

 private:
  CrashHandler() = default;

  std::wstring _extraText;
  int _processKind = kMain;
  std::atomic<bool> _disabled{false};
};

// Full paths of the crash files in a dump folder.
std::wstring CrashReportPath(const std::wstring& dumpFolder);
std::wstring CrashDumpPath(const std::wstring& dumpFolder);
std::wstring CrashArchivePath(const std::wstring& dumpFolder);
