#pragma once

#include <string>
#include <vector>

// The client program the reporter may start again, beside the reporter itself.
inline constexpr wchar_t kClientProgramName[] = L"Vuzad";

// Where the reporter's defaults and limits come from.
struct ReporterPlaces {
  std::wstring moduleDir;   // the reporter's own folder, ending with '/'
  std::wstring dumpDir;     // the per-user "Dump" folder, ending with '/'; empty when unknown
  std::wstring logDir;      // the per-user "Log" folder, ending with '/'
  std::wstring installIni;  // the installer's values ("DisplayVersion")
  std::wstring channelKey;  // the brand key
};

// The places of this machine and process; creates the per-user folders it names.
ReporterPlaces CurrentReporterPlaces();

// The reporter's inputs, fixed once at start and read by the window and the upload.
struct CrashReportArgs {
  std::wstring reportFile;
  std::wstring dumpFile;
  std::wstring restartProgram;
  std::wstring version;
  bool windowMode = true;
  std::wstring extraText;  // kept, never used, never logged
  std::wstring archiveFile;
  std::wstring logFolder;
  std::string channel;  // narrow brand key, "Qv" when there is none
  // One line per argument that was refused or ignored, for the log.
  std::vector<std::wstring> notes;
};

// The six arguments (report, dump, program to restart, version, mode, extra text) after the
// program's own path. With fewer, every value takes its default and the window shows. The
// reporter uploads and deletes the crash files, so a report or dump outside the Dump folder is
// replaced by the default, and it starts only the client program beside it.
CrashReportArgs ParseCrashReportArgs(const std::vector<std::wstring>& argv,
                                     const ReporterPlaces& places);

// The integer at the start of the text as the C run time reads it: blanks, a sign, digits; 0
// when there are none.
int LeadingInteger(const std::wstring& text);
