#pragma once

#include "platform/ManualResetEvent.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One FFmpeg run: the program from its argv list, output read through a pipe, stopped by the
// worker's cancel event or the task's quit flag.
struct FFmpegRunOptions {
  std::wstring exe;
  std::vector<std::wstring> args;
  bool hideBanner = true;      // appends "-hide_banner"
  std::wstring workingFolder;  // the child's only; empty keeps the program's
  const platform::ManualResetEvent* cancelEvent = nullptr;
  std::function<bool()> isQuit;
  // Receives every chunk as read; empty drops the output.
  std::function<void(std::string_view chunk)> onOutput;
  // Screenshots: FFmpeg writes the picture and still exits with 1.
  bool anyExitCodeSucceeds = false;
  // How long a child may live on after closing its output.
  std::chrono::milliseconds exitWait{10000};
  // A stop is seen within this time even while FFmpeg prints nothing.
  std::chrono::milliseconds stopCheck{100};
};

// True when FFmpeg ran to its end and its exit code counts as success. errorText is written
// only when the run could not start or was stopped ("任务被取消!", "用户取消!", "CreateProcess
// failed (%u)!\n"); a non-zero exit leaves it unchanged.
bool RunFFmpegProcess(const FFmpegRunOptions& options, std::wstring& errorText);
