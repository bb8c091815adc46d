#pragma once

#include <string>
#include <vector>

#include "base/Logger.h"
#include "reporter/CrashReportArgs.h"

// Packing and sending one crash report: the report, the dump and today's logs go into a new
// archive in the Dump folder, which is posted to the service as the form part "file". The crash
// files are deleted only once the service has taken the archive; otherwise they stay for the
// next attempt and only the archive, which is rebuilt each time, goes.

// "<channel>errfile_mainapp_" (window) or "errfile_subapp_" (silent) + "%04d_%02d_%02d_%02d_
// %02d_%02d" + ".zip".
std::string MakeUploadFileName(const std::string& channel, bool windowMode, const LogTime& now);

// Whether a log file name belongs to that day: "<anything>YYYY-MM-DD.log", also the rotated
// parts "<anything>YYYY-MM-DD(n).log". The reporter's own log is not part of the crash.
bool IsLogOfDay(const std::wstring& fileName, const LogTime& day);

// The day's plain log files of the folder (no folders, no links), sorted by name.
std::vector<std::wstring> ListLogFiles(const std::wstring& folder, const LogTime& day);

// The text after the last '/', or the whole path when there is none.
std::wstring GetFileNamePart(const std::wstring& path);

LogTime LocalTimeNow();

// Writes a new archive at args.archiveFile (a leftover one is removed first, so only this
// crash is ever sent): the report and dump under their names, each log as "log/<name>";
// missing sources are left out. False when no archive could be written or nothing was in it.
bool BuildCrashArchive(const CrashReportArgs& args, const std::vector<std::wstring>& logFiles);

struct CrashUploadResult {
  bool archived = false;
  int httpResult = 0;  // HTTP status or one of the transport's codes; 0 when nothing was sent
  bool sent = false;   // the service answered 200: the crash files are gone
};

// The whole job on the calling thread. timeoutSeconds bounds each attempt of the post.
CrashUploadResult UploadCrashReport(const CrashReportArgs& args, int timeoutSeconds = 30);
