#pragma once

#include <string>

// What a temporary download file was fetched from: the validator the server gave the remote
// file when the bytes were asked for, kept beside the file (its name followed by ".validator").
// A leftover is continued only when the server still gives the same validator, and the ranged
// request carries it in If-Range, so a file that changed meanwhile is sent whole instead of
// being spliced onto bytes of its older version.

// The validator If-Range can carry: a strong ETag, else Last-Modified, else empty (a weak
// ETag is refused by If-Range).
std::string PickResumeValidator(const std::string& etag, const std::string& lastModified);

// The record lies under ResumeRecordPath (base/DownloadPartNames.h). Empty when there is none.
std::string ReadResumeRecord(const std::string& tempPath);
// False, with no record left, for an empty validator or one longer than any header value.
// `made`, when given, says whether the record's file was made by this call.
bool WriteResumeRecord(const std::string& tempPath, const std::string& validator,
                       bool* made = nullptr);
void RemoveResumeRecord(const std::string& tempPath);
