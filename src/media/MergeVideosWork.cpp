/*
 * Joins several videos into one in three FFmpeg stages. Each input is first encoded to a part of
 * one size and format, the parts are then copied into one stream through a list file, and that
 * stream is encoded to the output with the requested volume and speed. The stages share the task's
 * progress fields: the scale is set before a stage and added to the offset after it. Parts, list
 * and joined stream live in a temporary folder that is removed on every return.
 */
#include "media/MergeVideosWork.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegOptionsBuilder.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaInfoLibrary.h"
#include "media/MediaInfoWork.h"
#include "media/MediaLog.h"
#include "media/WorkParams.h"
#include "platform/Unicode.h"

#include <cstdlib>

namespace {

constexpr char kMergeFailed[] = "合并视频失败!";

// Every return of MergeVideos goes through here, so the message and failure cause are always set.
// An empty failure clears both, including text left by an earlier step.
bool FinishMerge(const std::shared_ptr<FFMpegFuncMsg>& msg, const std::string& failure, bool ok,
                 FailureCause cause = FailureCause::kNone) {
  if (!failure.empty()) MEDIA_LOG(2, L"MergeVideos: %hs", failure.c_str());
  msg->msg = failure;
  msg->failureCause = cause;
  MEDIA_LOG(4, L"end MergeVideos.");
  return ok;
}

// Streams joined without re-encoding must agree in codec, picture format and sound format;
// inputs of different rates and sample formats are brought to one here.
const std::vector<std::wstring>& PartFormat() {
  // Ends with the container format, so the part's path can be appended directly as the output
  // these options apply to.
  static const std::vector<std::wstring> format = {
      L"-c:v", L"libx264", L"-preset", L"veryfast", L"-crf", L"18", L"-pix_fmt", L"yuv420p",
      L"-c:a", L"aac",     L"-ar",     L"44100",    L"-ac",  L"2",  L"-f",       L"mpegts"};
  return format;
}

// The joined stream takes its tracks from the first part, so a part without sound would drop
// the sound of every part after it; such a part gets a silent track of its own length.
bool HasNoSound(const std::wstring& path) {
  // Answers false when MediaInfo isn't loaded or can't open the file, so no silent track is added
  // on a guess. Video has to be present because the caller then maps the first video stream.
  const MediaInfoLibrary& library = MediaInfoLibrary::Instance();
  if (!library.IsLoaded()) return false;
  MediaInfoFile file(library, path);
  return file.IsOpen() && !file.Get(MediaInfoLibrary::kVideo, L"Format").empty() &&
         file.Get(MediaInfoLibrary::kAudio, L"Format").empty();
}

}  // namespace

// An empty result tells the caller to leave out "-vf". 640x360 into 1280x720 is only padded, at
// offsets 320 and 180. 1920x1080 into 1280x1280 is scaled to 1280x720 and gets 280 rows above and
// below. An unknown size of 0 also takes the scaling way, which needs no input size.
std::wstring MergeFitFilter(int width, int height, int targetWidth, int targetHeight) {
  const std::wstring target = std::to_wstring(targetWidth) + L":" + std::to_wstring(targetHeight);
  if (width == targetWidth && height == targetHeight) return {};
  if (width > 0 && height > 0 && width <= targetWidth && height <= targetHeight) {
    return L"pad=" + target + L":" + std::to_wstring((targetWidth - width) / 2) + L":" +
           std::to_wstring((targetHeight - height) / 2) + L",setsar=1";
  }
  // Stretching one side alone would distort the picture; it is fitted inside instead.
  return L"scale=" + target + L":force_original_aspect_ratio=decrease,pad=" + target +
         L":(ow-iw)/2:(oh-ih)/2,setsar=1";
}

std::string ConcatListLine(const std::string& utf8Path) {
  std::string line = "file '";
  for (const char ch : utf8Path) {
    if (ch == '\'') {
      // Inside single quotes the list format has no escape, so the quote is closed, an escaped one
      // written, and the quoting opened again: it's.ts becomes 'it'\''s.ts'.
      line += "'\\''";
    } else {
      line += ch;
    }
  }
  return line + "'";
}

bool MergeVideos(FFMpegFuncTask& task, TaskContext* context,
                 const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin MergeVideos.");
  const Json::Value& params = task._params;
  // Looking up a key in a JSON value that is neither object nor null is an error in JsonCpp, so
  // such parameters are replaced by null and fail the array test below.
  const Json::Value& inputs = params.isObject() ? params["input"] : Json::Value::nullSingleton();
  if (!inputs.isArray() || inputs.size() < 2) {
    return FinishMerge(msg, "input应该是大于1个的数组!", false);
  }
  const std::wstring output = ParamText(params, "output");
  if (output.empty()) return FinishMerge(msg, "输出文件路径不能为空!", false);
  const std::string size = JsonGetString(params, "size", "");
  if (size.empty()) return FinishMerge(msg, "请设置输出视频分辨率!", false);
  const std::size_t x = size.find('x');
  // A missing "x" or text that isn't a number gives 0, which the test below rejects.
  const int targetWidth = x == std::string::npos ? 0 : std::atoi(size.substr(0, x).c_str());
  const int targetHeight = x == std::string::npos ? 0 : std::atoi(size.substr(x + 1).c_str());
  if (targetWidth < 1 || targetHeight < 1)
    return FinishMerge(msg, "设置的输出视频分辨率不正确!", false);
  // Every input is checked before any work starts.
  for (const Json::Value& input : inputs) {
    if (!RegularFileExists(ParamText(input, "file")))
      return FinishMerge(msg, "输入文件不存在!", false);
  }

  MakeFolderOf(output);
  const int count = static_cast<int>(inputs.size());
  // Whole-number division: three inputs get 10 each, four get 7 each and reach 28 together.
  task._progressScale = 30 / count;
  // The job's folder goes on every path, with every part, list and joined stream in it.
  struct Cleanup {
    // Holds references only, so it has to be declared after the output path and go before it.
    FFMpegFuncTask& task;
    const std::wstring& output;
    ~Cleanup() { DeleteTmpFolderBeside(output, task); }
  } cleanup{task, output};

  std::string list;
  for (const Json::Value& input : inputs) {
    const std::wstring file = ParamText(input, "file");
    // The sizes come from the request, not from the file; a missing one counts as 0 and leads to
    // scaling.
    const int width = static_cast<int>(JsonGetInt64(input, "width", 0));
    const int height = static_cast<int>(JsonGetInt64(input, "height", 0));
    std::wstring part;
    if (!MakeTmpFileBeside(L".ts", part, output, task))
      return FinishMerge(msg, kMergeFailed, false);
    std::vector<std::wstring> args = {L"-y", L"-i", FFmpegPathArg(file)};
    if (HasNoSound(file)) {
      // The silent source never ends by itself, so "-shortest" stops the part with its video. The
      // maps take the picture from input 0 and the sound from input 1.
      args.insert(args.end(), {L"-f", L"lavfi", L"-i", L"anullsrc=r=44100:cl=stereo", L"-map",
                               L"0:v:0", L"-map", L"1:a:0", L"-shortest"});
    }
    const std::wstring fit = MergeFitFilter(width, height, targetWidth, targetHeight);
    if (!fit.empty()) args.insert(args.end(), {L"-vf", fit});
    args.insert(args.end(), PartFormat().begin(), PartFormat().end());
    args.push_back(part);
    // Each run measures its own input, not the first one's length.
    task._mediaDuration = 0;
    task._cutDuration = 0;
    std::wstring folder;
    GetDirOfPath(folder, FFmpegPathArg(file));
    std::wstring errorText;
    const StepResult ran = RunFFmpeg(context, errorText, task, args, true, folder);
    // A successful run isn't enough: the part has to exist as well, or the join would fail later
    // with a less direct cause.
    if (!ran || !RegularFileExists(part)) return FinishMerge(msg, kMergeFailed, false, ran.cause);
    if (!list.empty()) list += "\n";
    list += ConcatListLine(platform::WideToUtf8String(part));
    // Moves on only after the part is finished, so the next run's progress starts where this one
    // ended.
    task._progressOffset += task._progressScale;
  }

  std::wstring listFile;
  std::wstring joined;
  if (!MakeTmpFileBeside(L".txt", listFile, output, task) || !WriteStringToFile(listFile, list) ||
      !MakeTmpFileBeside(L".ts", joined, output, task)) {
    return FinishMerge(msg, kMergeFailed, false);
  }
  task._progressScale = 10;
  task._mediaDuration = 0;
  std::wstring errorText;
  // "-safe 0" lets the list name absolute paths, which the concat demuxer otherwise refuses. "-c
  // copy" is possible because every part was given the same codecs and formats.
  const StepResult concatenated = RunFFmpeg(
      context, errorText, task,
      {L"-y", L"-f", L"concat", L"-safe", L"0", L"-i", listFile, L"-c", L"copy", joined}, true);
  if (!concatenated || !RegularFileExists(joined)) {
    return FinishMerge(msg, kMergeFailed, false, concatenated.cause);
  }
  task._progressOffset += task._progressScale;
  task._progressScale = 60;

  std::vector<std::wstring> args = {L"-y", L"-i", joined};
  // An empty volume would take the next argument as its value; it leaves the volume alone.
  const std::wstring vol = ParamText(params, "vol");
  if (!vol.empty()) args.insert(args.end(), {L"-vol", vol});
  // "aspeed" counts only together with a positive "vspeed". A vspeed of 2 multiplies the
  // timestamps by 1 / 2 = 0.5, which halves the running time.
  const double vspeed = JsonGetDouble(-1.0, params, "vspeed");
  if (vspeed > 0) {
    const double aspeed = JsonGetDouble(-1.0, params, "aspeed");
    // With the picture retimed, sound left at its old speed would drift from it, so without a
    // sound speed the track is dropped.
    if (aspeed <= 0) args.push_back(L"-an");
    args.insert(args.end(), {L"-vf", L"setpts=" + TrimSpeedText(1.0 / vspeed) + L"*PTS"});
    if (aspeed > 0) args.insert(args.end(), {L"-af", L"atempo=" + TrimSpeedText(aspeed)});
  }
  task._mediaDuration = 0;
  std::wstring written;
  {
    // The block ends the staging object's life before the finished file is read below. Its path
    // goes last, after the options that apply to it.
    OutputStaging staging(output);
    args.push_back(staging.Path());
    StepResult done = RunFFmpeg(context, errorText, task, args, true);
    // Commits only after a successful run, so the cause reported belongs to whichever of the two
    // steps failed.
    if (done) done = CommitStaging(staging);
    if (!done) return FinishMerge(msg, kMergeFailed, false, done.cause);
    // Copied out because the staging object is gone when the path is needed, and the file may have
    // gone somewhere other than the requested path.
    written = staging.Output();
    TellOutput(msg->result, staging);
  }
  // The video is already in place, so a failed description doesn't fail the merge; FinishMerge
  // clears any message it left.
  GetMediaInfo(context, written, task, true, msg);
  task._progressOffset += task._progressScale;
  return FinishMerge(msg, "", true);
}
