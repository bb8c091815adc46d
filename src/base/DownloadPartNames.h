#pragma once

#include <string>
#include <string_view>

// The files a download writes beside its target (net/HttpDownload.h): its part, the target's
// name followed by "_tmp" ("_tmp1", "_tmp2" … for downloads of the same target at the same
// time), and beside the part its resume record, the part's name followed by ".validator"
// (net/DownloadResumeRecord.h). The one place that knows those names.
std::string DownloadPartPath(const std::string& targetPath, int index = 0);
std::string ResumeRecordPath(const std::string& partPath);
// The name of the download's target when `name` is that of one of its part files; else `name`.
std::wstring_view DownloadTargetName(std::wstring_view name);
