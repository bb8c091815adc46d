/*
 * Runs the media-information job and registers the media work functions. GetMediaInfo wraps the
 * FFmpeg probe, the media-file library and the cover grab in callbacks, and DescribeMediaFile
 * calls them as it needs them while filling the job's message. When the job asks for a picture
 * check, GetVideoInfo starts a decoding thread first and collects its answer after the description
 * is done.
 */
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

#include <system_error>
#include <thread>
#include <utility>

namespace {

// FFmpeg's description of a file is a few kilobytes; more is not a description.
constexpr std::size_t kMaxProbeOutput = 1 << 20;

std::wstring FolderOf(const std::wstring& path) {
  std::wstring folder;
  GetDirOfPath(folder, path);
  return folder;
}

}  // namespace

// FFmpeg writes to the staging path, and only a successful Commit brings the picture to its place.
// The cover argument is changed only then; on failure it keeps the path that was passed in.
bool GrabCoverFrame(FFMpegFuncTask& task, const std::wstring& input, TaskContext* context,
                    std::wstring& cover, const std::wstring& size) {
  MakeFolderOf(cover);
  OutputStaging staging(cover);
  std::vector<std::wstring> args = {L"-i", FFmpegPathArg(input)};
  // FFmpeg applies options to the file named after them, so a size placed after the input scales
  // the picture written.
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

// Given an input and no output, FFmpeg prints the stream description and stops, and the rate is
// parsed from that text.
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
    // The limit is tested before appending, so the text can pass it by part of one chunk; later
    // chunks are dropped.
    if (output.size() < kMaxProbeOutput) output.append(chunk);
  };
  std::wstring errorText;
  // The outcome isn't looked at: output without a readable "fps," gives 0 anyway.
  RunFFmpegProcess(options, errorText);
  return ParseProbedFrameRate(output);
}

// The callbacks capture the arguments by reference, which holds because DescribeMediaFile calls
// them before it returns. Without getCover the cover callback stays empty and no "cover" is
// written.
bool GetMediaInfo(TaskContext* context, const std::wstring& path, FFMpegFuncTask& task,
                  bool getCover, const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MediaInfoSources sources;
  sources.library = &MediaInfoLibrary::Instance();
  sources.probeFrameRate = [&] { return ProbeFrameRate(task, path); };
  sources.libraryDuration = [&](uint32_t& ms) { return MediaLibraryDuration(path, ms); };
  if (getCover) {
    sources.grabCover = [&](const std::wstring& size) {
      // A fresh number names each cover, so one call doesn't overwrite another's. The folder is
      // appended directly, so _ffmpegPath has to end with a separator.
      std::wstring cover = task._ffmpegPath + L"cover/" + NewFreshNumberW() + L".jpg";
      if (!GrabCoverFrame(task, path, context, cover, size)) {
        MEDIA_LOG(2, L"no cover frame for %ls", path.c_str());
      }
      return cover;
    };
  }
  return DescribeMediaFile(path, sources, msg->result, msg->msg);
}

namespace {

// Whether a frame of the video decodes, found on a thread of its own while MediaInfo describes
// the file: the job takes the longer of the two rather than both.
class PictureCheck {
 public:
  // The thread gets its own copies of the path and the stop function, but whatever stop refers to
  // has to outlive this object.
  PictureCheck(const std::wstring& path, std::function<bool()> stop) {
    const auto check = [path, stop = std::move(stop)] {
      // Without the decoding module nothing can be told: the picture is taken as described.
      return VideoPictureDecodes(path, stop).value_or(true);
    };
    try {
      // The thread writes into this object, which is why copying is disabled.
      _thread = std::thread([this, check] { _decodes = check(); });
    } catch (const std::system_error&) {
      // When no thread can be started, the check runs here and the caller waits for it.
      _decodes = check();
    }
  }
  // Destroying a thread that is still joinable would end the program, so an unused answer is
  // waited for as well.
  ~PictureCheck() { Decodes(); }
  PictureCheck(const PictureCheck&) = delete;
  PictureCheck& operator=(const PictureCheck&) = delete;

  // Joining before the read makes the thread's write visible without a lock. Later calls find
  // nothing to join and return the stored answer.
  bool Decodes() {
    if (_thread.joinable()) _thread.join();
    return _decodes;
  }

 private:
  bool _decodes = false;
  std::thread _thread;
};

bool GetVideoInfo(TaskContext* context, const std::wstring& path, FFMpegFuncTask& task,
                  const std::shared_ptr<FFMpegFuncMsg>& msg) {
  // Started before the description so that both run side by side. IsQuit is therefore called from
  // the checking thread too.
  PictureCheck check(path, [&task] { return task.IsQuit(); });
  if (!GetMediaInfo(context, path, task, JsonGetBool("getcover", task._params, false), msg))
    return false;
  Json::Value& result = msg->result;
  // A file without a picture size gets no "picture" at all, rather than false.
  if (JsonGetInt(result, "width", 0) > 0 && JsonGetInt(result, "height", 0) > 0)
    result["picture"] = check.Decodes();
  return true;
}

}  // namespace

void RegisterMediaWorkFunctions() {
  FFMpegFuncTask::SetWorkFunction(
      FFMPEG_FUNC_GET_MEDIA_INFO,
      [](FFMpegFuncTask& task, TaskContext* context, const std::shared_ptr<FFMpegFuncMsg>& msg) {
        const std::wstring input =
            platform::Utf8ToWideString(JsonGetString(task._params, "input", ""));
        // Both branches describe the file; this one adds the decoding check.
        if (JsonGetBool("checkpicture", task._params, false))
          return GetVideoInfo(context, input, task, msg);
        return GetMediaInfo(context, input, task, JsonGetBool("getcover", task._params, false),
                            msg);
      });
  RegisterSpeechWorkFunctions();
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_DUBBING, VideoDubbing);
  RegisterProcessingWorkFunctions();
}
