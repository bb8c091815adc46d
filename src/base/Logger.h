#pragma once

#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
  bool SetLogFile(const std::wstring& fullPath);

  // Writes what is queued and stops the writer; later entries are dropped.
  void Shutdown();

  int maxLevel = 5;
  uint32_t folderLimit = 0x1F400000;
  uint32_t fileSizeLimit = 0xA00000;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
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
