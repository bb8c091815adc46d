/*
 * Wraps one FFmpeg run for a task: it fills the run options from the task and the worker's
 * context, blocks in RunFFmpegProcess, then turns the outcome into a StepResult. While FFmpeg
 * runs, each chunk goes into a short tail and, for the parsed types, through a line cutter to the
 * progress parser. After the run the tail decides whether an apparent success stands and which
 * cause a failure carries.
 */
#include "media/FFmpegRunner.h"

#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegOutput.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegProcess.h"
#include "media/MediaLog.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <cerrno>

namespace {

constexpr std::size_t kFFmpegTailBytes = 8 * 1024;

}  // namespace

bool IsProgressParsedType(int funcType) {
  switch (funcType) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 21:
    case 22:
    case 23:
    case 25:
    case 26:
      return true;
    default:
      return false;
  }
}

void ParseFFmpegProgress(FFMpegFuncTask& task, const std::string& line) {
  ParseFFmpegProgressLine(task, line, task._clock,
                          [&task](int value) { task.PostProgress(value); });
}

StepResult RunFFmpeg(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                     const std::vector<std::wstring>& args, bool parseProgress,
                     const std::wstring& workingFolder) {
  const std::wstring configDir = GetConfigDir();
  if (!configDir.empty() && platform::GetPrivateProfileInt(L"Param", L"logffmpegparam", 0,
                                                           configDir + L"config.ini") != 0) {
    MEDIA_LOG(4, L"%ls", JoinArgsForLog(args).c_str());
  }
  // Progress is sent only when it grows, so a task that runs FFmpeg twice must start each run from
  // zero.
  task._lastPercent = 0;
  task._lastProgressTime = 0;

  FFmpegRunOptions options;
  options.exe = task._ffmpegExe;
  options.args = args;
  options.workingFolder = workingFolder;
  options.cancelEvent = context != nullptr ? context->cancelEvent : nullptr;
  options.isQuit = [&task] { return task.IsQuit(); };
  options.anyExitCodeSucceeds = task._funcType == 8;
  FFmpegLineCutter cutter;
  const bool parsed = parseProgress && IsProgressParsedType(task._funcType);
  // FFmpeg names the cause of a failure in its last lines; the tail is enough to tell the user.
  std::string tail;
  // Captures by reference hold because RunFFmpegProcess calls this only before it returns.
  options.onOutput = [&](std::string_view chunk) {
    tail.append(chunk);
    // Drops the oldest bytes: 8000 held plus a chunk of 1024 makes 9024, so 832 go and 8192 stay.
    if (tail.size() > kFFmpegTailBytes) tail.erase(0, tail.size() - kFFmpegTailBytes);
    if (parsed) {
      // A chunk may end in the middle of a line, so one cutter serves the whole run.
      cutter.Feed(chunk, [&task](const std::string& line) { ParseFFmpegProgress(task, line); });
    }
  };
  bool ok = RunFFmpegProcess(options, errorText);
  // Exit code 0 alone does not prove a whole file.
  if (ok && FFmpegOutputTellsAFailedWrite(tail)) {
    // The file is cut short and must not pass for the result.
    MEDIA_LOG(2, L"FFmpeg could not finish writing its output");
    ok = false;
  }
  if (ok) return StepResult::Success();
  FailureCause cause = FFmpegOutputFailureCause(tail);
  // A folder removed while the job ran leaves FFmpeg only "No such file or directory" to say.
  if (cause == FailureCause::kNone && !args.empty() &&
      FFmpegOutputFindsNoSuchFile(tail, platform::WideToUtf8String(args.back()))) {
    cause = CheckOutputFolder(args.back()).Cause();
  }
  return StepResult::Failure(cause);
}

StepResult CommitStaging(OutputStaging& staging) {
  const platform::RenameResult committed = staging.Commit();
  if (committed) return StepResult::Success();
  return StepResult::Failure(FailureCauseOfErrno(committed.error));
}
