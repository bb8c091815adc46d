#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Local wall-clock time as the log header and the file name print it.
struct LogTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The process-wide log: dated UTF-16LE files in one folder. Callers only format and queue; one
// writer thread, started by the first entry, does every file operation.
class Logger {
 public:
  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  bool Write(int level, const wchar_t* sourceFile, int line, const std::wstring& text);
  bool WriteFormatV(int level, const wchar_t* sourceFile, int line, const wchar_t* format,
                    va_list args);
  // Takes effect for the next entry: a file already open is closed, so nothing logged before
  // start-up configured the log keeps the main log in the default folder.
  bool SetLogFile(const std::wstring& fullPath);

  // The file today's entries go to, by the log's clock: for last entries written by other means
  // (a fatal-signal handler cannot queue).
  std::wstring FilePathToday() const;

  // Writes what is queued (the writer gets five seconds) and stops the writer; later entries
  // are dropped.
  void Shutdown();

  // Waits until every entry queued before the call is in the file or dropped; false on time-out.
  bool WaitUntilWritten(int timeoutMs);

  // Replaces the local clock; set it before the first entry.
  void SetClock(std::function<LogTime()> clock);

  // Entries sacrificed to the queue bound since construction.
  uint64_t DroppedCount() const;

  // A message longer than this is cut to it and ends with kCutMark, so one entry can neither
  // exhaust memory nor carry a file far past its size limit.
  static constexpr std::size_t kMaxTextChars = 1 << 20;
  static constexpr const wchar_t* kCutMark = L" [... cut: longer than 1048576 characters]";

  std::atomic<int> maxLevel = 5;
  std::atomic<uint32_t> folderLimit = 0x1F400000;
  std::atomic<uint32_t> fileSizeLimit = 0xA00000;

  struct Impl;

 private:
  std::shared_ptr<Impl> _impl;
};

// The application logger; null before static initialisation and after exit.
extern Logger* g_pLogger;

bool LogFormat(Logger* logger, int line, int level, const wchar_t* sourceFile,
               const wchar_t* format, ...);
bool LogText(int level, Logger* logger, const wchar_t* sourceFile, const std::wstring& text,
             int line);

#define QV_LOG(level, format, ...) \
  ::LogFormat(::g_pLogger, __LINE__, (level), L"" __FILE__, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_DEAD(format, ...) QV_LOG(1, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_ERROR(format, ...) QV_LOG(2, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_WARN(format, ...) QV_LOG(3, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_INFO(format, ...) QV_LOG(4, format __VA_OPT__(, ) __VA_ARGS__)
#define LOG_DEBUG(format, ...) QV_LOG(5, format __VA_OPT__(, ) __VA_ARGS__)
