#include "media/VideoDubbingWork.h"

#include "Task/FFMpegFuncTask.h"
#include "Task/FFMpegParamCheck.h"
#include "base/AppPaths.h"
#include "base/FailureReason.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "media/DubbingCommand.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/HardwareCodecs.h"
#include "media/MediaInfoLibrary.h"
#include "media/MediaInfoReader.h"
#include "media/MediaInfoWork.h"
#include "media/MediaLog.h"
#include "platform/Unicode.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

bool IsFile(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(platform::WideToUtf8String(path), error);
}

int AudioChannels(const std::wstring& path) {
  MediaInfoFile file(MediaInfoLibrary::Instance(), path);
  if (!file.IsOpen()) return 0;
  return std::atoi(file.Get(MediaInfoLibrary::kAudio, L"Channel(s)").c_str());
}

bool Stopped(FFMpegFuncTask& task, TaskContext* context) {
  return task.IsQuit() ||
         (context != nullptr && context->cancelEvent != nullptr && context->cancelEvent->IsSet());
}

// The output would replace a file the run is about to read.
bool OverwritesAnInput(const DubbingProject& p) {
  if (IsSameFile(p.output, p.videoPath) || IsSameFile(p.output, p.musicPath)) return true;
  if (p.hasWatermark && IsSameFile(p.output, p.watermarkPath)) return true;
  for (const DubbingClip& clip : p.clips) {
    if (IsSameFile(p.output, ResolveDubbingPath(p, clip.path))) return true;
  }
  return false;
}

// The video's length in ms from its media information; 0 when it cannot be read.
int64_t MediaDuration(const std::wstring& path) {
  MediaInfoSources sources;
  sources.library = &MediaInfoLibrary::Instance();
  sources.libraryDuration = [&path](uint32_t& ms) { return MediaLibraryDuration(path, ms); };
  Json::Value described;
  std::string msg;
  if (!DescribeMediaFile(path, sources, described, msg)) return 0;
  return JsonGetInt64(described, "duration", 0);
}

// A project without "fileduration" takes the video's own. False when the export needs the
// length and cannot read it: the silent track that stands in for a video without sound would
// last 0 s and leave the export without sound.
bool FillVideoLength(DubbingProject& p) {
  if (p.fileDuration <= 0) p.fileDuration = MediaDuration(p.videoPath);
  return p.fileDuration > 0 || p.haveAudio;
}

}  // namespace

bool VideoDubbing(FFMpegFuncTask& task, TaskContext* context,
                  const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin VideoDubbing.");
  const auto start = std::chrono::steady_clock::now();
  bool ok = false;
  std::wstring failure;
  DubbingProject p;
  const std::string refused = ReadDubbingProject(task._params, p);
  if (!refused.empty()) {
    failure = platform::Utf8ToWideString(refused);
  } else if (!IsFile(p.videoPath)) {
    failure = L"视频不存在!";
  } else if (p.output.empty()) {
    failure = L"输出文件路径不能为空!";
  } else if (!p.videoBitrate.empty() && !IsSafeOptionValue(p.videoBitrate)) {
    failure = L"参数 vbitrate 的值无效!";
  } else if (OverwritesAnInput(p)) {
    failure = L"输出文件不能与输入文件相同!";
  } else if (!FillVideoLength(p)) {
    failure = L"无法获取视频时长!";
  } else {
    MakeFolderOf(p.output);
    DubbingCodecs codecs;
    if (IsHardwareCodingEnabled(GetConfigDir().empty() ? L"" : GetConfigDir() + L"config.ini",
                                task._channel)) {
      codecs = ChooseHardwareCodecs(p.videoFormat, MachineGpuVendors());
    }
    const DubbingEnv env{IsFile, AudioChannels};
    OutputStaging staging(p.output);
    std::wstring errorText;
    DubbingCommand command = BuildDubbingCommand(p, codecs, staging.Path(), env);
    for (const std::wstring& what : command.skipped)
      MEDIA_LOG(3, L"VideoDubbing: %ls", what.c_str());
    StepResult ran = RunFFmpeg(context, errorText, task, command.args, true, p.rootDir);
    if (!ran && (!codecs.decoder.empty() || !codecs.encoder.empty()) && !Stopped(task, context)) {
      // Hardware codecs fail for want of a driver or a profile far more often than the job
      // itself is wrong: the same work in software before giving up.
      MEDIA_LOG(2, L"VideoDubbing: hardware run failed (%ls/%ls); running in software",
                codecs.decoder.c_str(), codecs.encoder.c_str());
      command = BuildDubbingCommand(p, DubbingCodecs{}, staging.Path(), env);
      ran = RunFFmpeg(context, errorText, task, command.args, true, p.rootDir);
    }
    DeleteTmpFolderBeside(p.output, task);
    if (ran) ran = CommitStaging(staging);
    if (ran) {
      TellOutput(msg->result, staging);
      GetMediaInfo(context, staging.Output(), task, true, msg);
      ok = true;
    } else {
      failure = L"视频处理失败!";
      msg->failureCause = ran.cause;
      // The runner writes a text only when it stopped the run; a run that FFmpeg failed
      // leaves the cause, which the user reads with the failure.
      MEDIA_LOG(
          2, L"VideoDubbing failed: %ls",
          WithFailureReason(errorText.empty() ? failure : errorText, FailureReasonText(ran.cause))
              .c_str());
    }
  }
  msg->msg = platform::WideToUtf8String(failure);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  MEDIA_LOG(4, L"end VideoDubbing.耗时=%d秒。", static_cast<int>(seconds));
  return ok;
}
