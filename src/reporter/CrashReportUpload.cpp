/*
 * Packs a crash report and posts it to the service. UploadCrashReport runs the steps in order on
 * its caller's thread: list today's logs, build the archive, send it, then delete according to the
 * outcome. The report and dump are left alone until the service has answered 200, so a run that
 * stops earlier can be repeated from the same files. The result records how far the run came.
 */
#include "reporter/CrashReportUpload.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "base/FileZip_LibZip.h"
#include "net/HttpMutilPartRequest.h"
#include "net/ServiceSettings.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

fs::path CrashReportUploadPathOf(const std::wstring& wide) {
  return fs::path(platform::WideToUtf8String(wide));
}

// The error is dropped, so a file that is already gone or cannot be deleted stops nothing.
void RemoveFile(const std::wstring& path) {
  if (path.empty()) return;
  std::error_code error;
  fs::remove(CrashReportUploadPathOf(path), error);
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& tail) {
  // Checked first: with a shorter text the comparison would start before its beginning.
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                    [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); });
}

}  // namespace

std::string MakeUploadFileName(const std::string& channel, bool windowMode, const LogTime& now) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d_%02d_%02d_%02d_%02d_%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  return channel + (windowMode ? "errfile_mainapp_" : "errfile_subapp_") + stamp + ".zip";
}

bool IsLogOfDay(const std::wstring& fileName, const LogTime& day) {
  // The reporter writes its own log while the archive is read; it tells nothing of the crash.
  if (fileName.rfind(L"Bravek", 0) == 0) return false;
  wchar_t date[32];
  std::swprintf(date, 32, L"%04d-%02d-%02d", day.year, day.month, day.day);
  if (!EndsWithNoCase(fileName, L".log")) return false;
  std::wstring stem = fileName.substr(0, fileName.size() - 4);
  if (!stem.empty() && stem.back() == L')') {
    const std::size_t open = stem.rfind(L'(');
    // At least one digit must stand between the brackets. For the stem "YYYY-MM-DD(12)" of 14
    // characters, open is 10, 12 < 14 holds and the stem is cut to 10. With "()" the length is 12,
    // the brackets stay and the comparison below fails.
    const bool digits = open != std::wstring::npos && open + 2 < stem.size() &&
                        std::all_of(stem.begin() + static_cast<long>(open) + 1, stem.end() - 1,
                                    [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    if (digits) stem.resize(open);
  }
  // Only the last ten characters count, so any text may stand before the date.
  return stem.size() >= 10 && stem.compare(stem.size() - 10, 10, date) == 0;
}

std::vector<std::wstring> ListLogFiles(const std::wstring& folder, const LogTime& day) {
  std::vector<std::wstring> files;
  if (folder.empty()) return files;
  std::error_code error;
  // A folder that cannot be opened gives an empty list; an error on the way ends the loop and
  // keeps the names found so far.
  for (fs::directory_iterator it(CrashReportUploadPathOf(folder), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code statusError;
    // symlink_status looks at the entry itself; status would follow a link and report the type of
    // its target.
    if (it->symlink_status(statusError).type() != fs::file_type::regular) continue;
    const std::wstring name = platform::Utf8ToWideString(it->path().filename().string());
    if (IsLogOfDay(name, day)) files.push_back(platform::Utf8ToWideString(it->path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::wstring GetFileNamePart(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

LogTime LocalTimeNow() {
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool BuildCrashArchive(const CrashReportArgs& args, const std::vector<std::wstring>& logFiles) {
  if (args.archiveFile.empty()) return false;
  RemoveFile(args.archiveFile);
  CFileZip_LibZip zip;
  if (!zip.CreateArchive(args.archiveFile)) {
    LOG_ERROR(L"crash report: the archive %ls cannot be created", args.archiveFile.c_str());
    return false;
  }
  int added = 0;
  for (const std::wstring* file : {&args.reportFile, &args.dumpFile}) {
    // A source that cannot be added is skipped, so an archive of the dump alone, or of logs alone,
    // still goes out.
    if (!file->empty() && zip.AddFile(GetFileNamePart(*file), *file)) {
      ++added;
    } else {
      LOG_WARN(L"crash report: %ls is missing and left out", file->c_str());
    }
  }
  for (const std::wstring& log : logFiles) {
    if (zip.AddFile(L"log\\" + GetFileNamePart(log), log)) {
      ++added;
    } else {
      LOG_WARN(L"crash report: log %ls left out", log.c_str());
    }
  }
  // libzip writes no file at all for an archive without entries.
  if (!zip.Close() || added == 0) {
    // Close stands first in the test, so it has run even when nothing was added.
    RemoveFile(args.archiveFile);
    return false;
  }
  return true;
}

CrashUploadResult UploadCrashReport(const CrashReportArgs& args, int timeoutSeconds) {
  CrashUploadResult result;
  const std::vector<std::wstring> logs = ListLogFiles(args.logFolder, LocalTimeNow());
  result.archived = BuildCrashArchive(args, logs);
  if (!result.archived) {
    LOG_ERROR(L"crash report: nothing sent, the crash files stay in place");
    return result;
  }
  // This name goes only into the form and the log; the file on disk keeps the one in archiveFile.
  const std::string uploadName = MakeUploadFileName(args.channel, args.windowMode, LocalTimeNow());
  HttpMutilPartRequest request;
  if (!request.Init()) {
    // Nothing was sent: httpResult stays 0 and the crash files stay for another run.
    RemoveFile(args.archiveFile);
    return result;
  }
  request.timeout = timeoutSeconds;
  request.AddUrlParam("version", platform::WideToUtf8String(args.version));
  request.AddFormFile("file", platform::WideToUtf8String(args.archiveFile), "file", uploadName);
  request.url = GetApiDomain(args.channel) + "client/CrashFile";
  request.MakeUrlQuery();
  request.method = "post";
  request.SetRequestOptions();
  result.httpResult = request.DoRequest();
  // Exactly 200 counts: another success status such as 204 keeps the crash files.
  result.sent = result.httpResult == 200;
  if (result.sent) {
    LOG_INFO(L"crash report: %hs sent (%zu log files)", uploadName.c_str(), logs.size());
    // The report and the dump go; the logs that were packed stay.
    RemoveFile(args.reportFile);
    RemoveFile(args.dumpFile);
  } else {
    LOG_ERROR(L"crash report: upload failed (%d); the crash files stay for the next attempt",
              result.httpResult);
  }
  // Runs for both outcomes, and only after DoRequest, which sends this file.
  RemoveFile(args.archiveFile);
  return result;
}
