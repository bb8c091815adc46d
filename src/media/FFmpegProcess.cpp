/*
 * Runs one child process on the calling thread and hands its output on chunk by chunk. Each turn
 * of the loop checks for a stop, then reads for at most stopCheck, so a silent child cannot hold
 * up a cancel. Leaving the loop means a stop and kills the child; the end of the output leads to
 * the exit check inside it.
 */
#include "media/FFmpegProcess.h"

#include "base/TextUtil.h"
#include "media/MediaLog.h"
#include "platform/ChildProcess.h"
#include "platform/Unicode.h"

namespace {

bool StopRequested(const FFmpegRunOptions& options) {
  return (options.isQuit && options.isQuit()) ||
         (options.cancelEvent != nullptr && options.cancelEvent->IsSet());
}

}  // namespace

bool RunFFmpegProcess(const FFmpegRunOptions& options, std::wstring& errorText) {
  if (StopRequested(options)) {
    errorText = L"任务被取消!";
    MEDIA_LOG(2, L"%ls", errorText.c_str());
    return false;
  }

  platform::ChildProcessOptions child;
  child.program = platform::WideToUtf8String(options.exe);
  child.args.reserve(options.args.size() + 1);
  for (const std::wstring& arg : options.args) {
    child.args.push_back(platform::WideToUtf8String(arg));
  }
  if (options.hideBanner) child.args.emplace_back("-hide_banner");
  child.workingFolder = platform::WideToUtf8String(options.workingFolder);

  platform::ChildProcess process;
  if (const int error = process.Start(child); error != 0) {
    FormatWString(errorText, L"CreateProcess failed (%u)!\n", static_cast<unsigned>(error));
    MEDIA_LOG(2, L"%ls", errorText.c_str());
    return false;
  }

  char buffer[1024];
  for (;;) {
    if (StopRequested(options)) break;
    std::size_t count = 0;
    const auto read = process.Read(buffer, sizeof(buffer), count, options.stopCheck);
    // Silence is no end: go round again to the stop check.
    if (read == platform::ChildProcess::kTimedOut) continue;
    if (read != platform::ChildProcess::kData) {
      if (!process.WaitForExit(options.exitWait)) {
        process.Kill();
        process.WaitForExit(std::chrono::milliseconds(1000));
        return false;
      }
      // Tested before the exit code, since anyExitCodeSucceeds would otherwise pass a child killed
      // by a signal.
      if (process.TermSignal() != 0) return false;
      return process.ExitCode() == 0 || options.anyExitCodeSucceeds;
    }
    // The view points into buffer, which the next read overwrites; a receiver must copy what it
    // keeps.
    if (options.onOutput) options.onOutput(std::string_view(buffer, count));
  }

  process.Kill();
  process.WaitForExit(std::chrono::milliseconds(1000));
  errorText = L"用户取消!";
  MEDIA_LOG(2, L"%ls", errorText.c_str());
  return false;
}
