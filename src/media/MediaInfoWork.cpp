#include "media/MediaInfoWork.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegProcess.h"
#include "media/FFmpegRunner.h"
#include "media/MediaInfoReader.h"
#include "media/MediaLog.h"
#include "media/ProcessingWorkFunctions.h"
#include "media/TextToSpeech.h"
#include "media/VideoDubbingWork.h"
#include "media/VideoFrameAt.h"
#include "platform/Unicode.h"

namespace {

// FFmpeg's description of a file is a few kilobytes; more is not a description.
constexpr std::size_t kMaxProbeOutput = 1 << 20;

std::wstring FolderOf(const std::wstring& path) {
  std::wstring folder;
  GetDirOfPath(folder, path);
  return folder;
}

}  // namespace

bool GrabCoverFrame(FFMpegFuncTask& task, const std::wstring& input, TaskContext* context,
                    std::wstring& cover, const std::wstring& size) {
  MakeFolderOf(cover);
  OutputStaging staging(cover);
  std::vector<std::wstring> args = {L"-i", FFmpegPathArg(input)};
  if (!size.empty()) {
    args.push_back(L"-s");
    args.push_back(size);
  }
  args.insert(args.end(), {L"-f", L"image2", L"-y", L"-frames", L"1", staging.Path()});
  std::wstring errorText;
  // A cover is extra: its failure is no reason for the job's.
  if (!RunFFmpeg(context, errorText, task, args, false, FolderOf(input)) || !staging.Commit()) {
    return false;
  }
  cover = staging.Output();
  return true;
}

int ProbeFrameRate(FFMpegFuncTask& task, const std::wstring& path) {
  if (task._ffmpegExe.empty()) return 0;
  FFmpegRunOptions options;
  options.exe = task._ffmpegExe;
  options.args = {L"-i", FFmpegPathArg(path)};
  options.hideBanner = false;
  options.workingFolder = FolderOf(path);
  options.isQuit = [&task] { return task.IsQuit(); };
  // FFmpeg ends with 1 here ("At least one output file must be specified").
  options.anyExitCodeSucceeds = true;
  std::string output;
  options.onOutput = [&output](std::string_view chunk) {
    if (output.size() < kMaxProbeOutput) output.append(chunk);
  };
  std::wstring errorText;
  RunFFmpegProcess(options, errorText);
  return ParseProbedFrameRate(output);
}

bool GetMediaInfo(TaskContext* context, const std::wstring& path, FFMpegFuncTask& task,
                  bool getCover, const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MediaInfoSources sources;
  sources.library = &MediaInfoLibrary::Instance();
  sources.probeFrameRate = [&] { return ProbeFrameRate(task, path); };
  sources.libraryDuration = [&](uint32_t& ms) { return MediaLibraryDuration(path, ms); };
  if (getCover) {
    sources.grabCover = [&](const std::wstring& size) {
      std::wstring cover = task._ffmpegPath + L"cover/" + NewFreshNumberW() + L".jpg";
      if (!GrabCoverFrame(task, path, context, cover, size)) {
        MEDIA_LOG(2, L"no cover frame for %ls", path.c_str());
      }
      return cover;
    };
  }
  return DescribeMediaFile(path, sources, msg->result, msg->msg);
}

bool VideoPictureDecodes(const std::wstring& path, int64_t durationMs,
                         const std::function<bool()>& stop) {
  if (!VideoFrameDecodingAvailable()) return true;
  VideoFrameDecoder decoder;
  std::vector<unsigned char> rgb;
  // The smallest picture the scaler takes: what counts is that a frame came.
  for (const int64_t ms : {int64_t{0}, durationMs / 2}) {
    if (decoder.Read({path, ms, 16, 16}, rgb, stop)) return true;
    if ((stop && stop()) || durationMs / 2 <= 0) break;
  }
  return false;
}

namespace {

void NotePicture(FFMpegFuncTask& task, const std::wstring& path, Json::Value& result) {
  if (JsonGetInt(result, "width", 0) <= 0 || JsonGetInt(result, "height", 0) <= 0) return;
  result["picture"] = VideoPictureDecodes(path, JsonGetInt64(result, "duration", 0),
                                          [&task] { return task.IsQuit(); });
}

}  // namespace

void RegisterMediaWorkFunctions() {
  FFMpegFuncTask::SetWorkFunction(
      FFMPEG_FUNC_GET_MEDIA_INFO,
      [](FFMpegFuncTask& task, TaskContext* context, const std::shared_ptr<FFMpegFuncMsg>& msg) {
        const std::wstring input =
            platform::Utf8ToWideString(JsonGetString(task._params, "input", ""));
        if (!GetMediaInfo(context, input, task, JsonGetBool("getcover", task._params, false), msg))
          return false;
        if (JsonGetBool("checkpicture", task._params, false)) NotePicture(task, input, msg->result);
        return true;
      });
  RegisterSpeechWorkFunctions();
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_DUBBING, VideoDubbing);
  RegisterProcessingWorkFunctions();
}
