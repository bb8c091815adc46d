/*
 * Turns the command line into the values the reporter works with and limits which files and
 * program it accepts. CurrentReporterPlaces gathers the folders and the brand key;
 * ParseCrashReportArgs checks the arguments against them, replacing a refused path with its
 * default and adding a note instead of failing. The checks compare resolved paths rather than
 * text, so another spelling of the same folder still matches.
 */
#include "reporter/CrashReportArgs.h"

#include <filesystem>
#include <system_error>

#include "base/AppPaths.h"
#include "base/SystemInfo.h"
#include "platform/InstallInfo.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::wstring& wide) { return fs::path(platform::WideToUtf8String(wide)); }

// Empty stays empty: a slash added to an unknown folder would make it the root, and the code below
// tests for empty.
std::wstring WithSlash(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  return folder;
}

// The path with links and "." / ".." resolved as far as it exists.
fs::path Resolved(const std::wstring& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(PathOf(path), error);
  return error ? PathOf(path).lexically_normal() : resolved;
}

// Takes only files directly in the folder. With the folder "/d/Dump/", "/d/Dump/a.dmp" passes,
// while "/d/Dump/sub/a.dmp" and "/d/Dump/../a.dmp" fail because their parents resolve to
// "/d/Dump/sub" and "/d".
bool IsFileInFolder(const std::wstring& path, const std::wstring& folder) {
  if (path.empty() || folder.empty()) return false;
  const fs::path file = PathOf(path);
  if (!file.is_absolute() || !file.has_filename()) return false;
  // The folder part resolved, the name kept: a link named like a crash file is the file.
  return Resolved(platform::Utf8ToWideString(file.parent_path().string())) == Resolved(folder);
}

// An empty or relative first path never matches; a link to the second one does, since both are
// resolved.
bool IsSameFile(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && PathOf(a).is_absolute() && Resolved(a) == Resolved(b);
}

}  // namespace

ReporterPlaces CurrentReporterPlaces() {
  ReporterPlaces places;
  places.moduleDir = GetModuleDir();
  places.dumpDir = WithSlash(GetDumpDir());
  places.logDir = WithSlash(GetLogDir());
  places.installIni = platform::GetInstallInfoPath();
  places.channelKey = GetChannel(L"");
  return places;
}

int LeadingInteger(const std::wstring& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    // Saturates instead of overflowing; any non-zero value means the same here.
    if (value < 10000000000LL) value = value * 10 + (text[i] - L'0');
  }
  // Clamped before the sign is applied, so the result lies between -2147483647 and 2147483647:
  // "-5000000000" gives -2147483647, and " 12ab" gives 12.
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<int>(negative ? -value : value);
}

CrashReportArgs ParseCrashReportArgs(const std::vector<std::wstring>& argv,
                                     const ReporterPlaces& places) {
  CrashReportArgs args;
  args.channel = platform::WideToUtf8String(places.channelKey);
  if (args.channel.empty()) args.channel = "Qv";
  const std::wstring dumpDir = WithSlash(places.dumpDir);
  // Without a Dump folder the defaults stay empty rather than naming files in the current
  // directory, and IsFileInFolder then refuses whatever path is passed.
  const std::wstring defaultReport = dumpDir.empty() ? L"" : dumpDir + L"core_errfile.dat";
  const std::wstring defaultDump = dumpDir.empty() ? L"" : dumpDir + L"core_errfile.dmp";
  const std::wstring client = WithSlash(places.moduleDir) + kClientProgramName;
  args.archiveFile = dumpDir.empty() ? L"" : dumpDir + L"core_errfile.zip";
  args.logFolder = WithSlash(places.logDir);

  // Seven entries are the program's path and the six arguments, so argv[1] to argv[6] exist past
  // this block.
  if (argv.size() < 7) {
    args.reportFile = defaultReport;
    args.dumpFile = defaultDump;
    args.restartProgram = client;
    const std::wstring key =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + places.channelKey + L"Vuzad";
    args.version =
        platform::ReadInstallValue(places.installIni, key, L"DisplayVersion").value_or(L"");
    args.windowMode = true;
    // A start without arguments gets no note; one to five arguments do.
    if (argv.size() > 1) {
      args.notes.push_back(L"fewer than six arguments: defaults used");
    }
    return args;
  }
  if (argv.size() > 7) args.notes.push_back(L"arguments after the sixth ignored");

  args.reportFile = argv[1];
  // The archive is removed before it is written, so a crash file may not share its name.
  if (!IsFileInFolder(argv[1], dumpDir) || IsSameFile(argv[1], args.archiveFile)) {
    args.notes.push_back(L"report file outside the Dump folder refused: " + argv[1]);
    args.reportFile = defaultReport;
  }
  args.dumpFile = argv[2];
  if (!IsFileInFolder(argv[2], dumpDir) || IsSameFile(argv[2], args.archiveFile)) {
    args.notes.push_back(L"dump file outside the Dump folder refused: " + argv[2]);
    args.dumpFile = defaultDump;
  }
  // An empty path asks for no restart at all; anything else may only be the client.
  args.restartProgram = argv[3];
  // Another spelling or a link that resolves to the client passes, and is then kept as given.
  if (!argv[3].empty() && !IsSameFile(argv[3], client)) {
    args.notes.push_back(L"program to restart is not the client, the client is used: " + argv[3]);
    args.restartProgram = client;
  }
  args.version = argv[4];
  // Text without a leading number reads as 0 and so shows the window; "1" or "-1" selects silent
  // mode.
  args.windowMode = LeadingInteger(argv[5]) == 0;
  args.extraText = argv[6];
  return args;
}
