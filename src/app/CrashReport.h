#pragma once

#include "platform/CrashSignals.h"
#include "platform/SignalSafeFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One exception record of the crash report, in the terms the report's readers know from the
// Windows build (codes such as 0xC0000005).
struct CrashExceptionRecord {
  static constexpr int kMaxParameters = 15;
  uint32_t code = 0;
  uint32_t flags = 0;
  uint64_t address = 0;
  int parameterCount = 0;
  int64_t parameters[kMaxParameters] = {};
};

// The lines before the exception records; everything known before a crash.
struct CrashReportHeader {
  std::wstring appName;
  std::wstring appVersion;
  std::wstring pcid;
  std::wstring osDescription;
  std::wstring localIp;
};

inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;
// What the Windows run time reports for abort(); not in the name table, so "EXCEPTION_UNDEFINED".
inline constexpr uint32_t kExceptionFatalAppExit = 0x40000015;

const char* ExceptionCodeName(uint32_t code);

// Maps a fatal signal onto the exception record the Windows build would have written.
CrashExceptionRecord ExceptionRecordFromSignal(const platform::CrashSignalInfo& info);

// The report's fixed part as file bytes (UTF-16LE, no byte-order mark, "\r\n" line ends),
// ending with the "ExceptionRecord:" heading.
std::string BuildCrashReportHeader(const CrashReportHeader& header);

// Appends one record block as ASCII text; async-signal-safe.
void AppendExceptionRecord(platform::SignalSafeText& text, const CrashExceptionRecord& record);

// Writes the prepared header bytes and the record blocks, outer record first, to an open file;
// async-signal-safe.
bool WriteCrashReport(int fd, const std::string& headerBytes, const CrashExceptionRecord* records,
                      std::size_t count);
