/*
 * Runs FFmpeg to convert one input or to stack several videos into one. Both entry points check
 * the inputs, have BuildFFmpegOptions turn the task's parameters into arguments, and pass
 * everything but the output path to RunIntoOutput, which runs FFmpeg on a staging path and commits
 * it. The outcome travels in msg: failure text and cause through FinishWork, details of the output
 * in its result. Committing may change `output`, so each entry point keeps the path asked for to
 * clean up beside it.
 */
#include "media/ProcessMediaWork.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "Task/FFMpegParamCheck.h"
#include "base/JsonHelper.h"
#include "imaging/ImageUtil.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegOptionsBuilder.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaInfoLibrary.h"
#include "media/MediaInfoWork.h"
#include "media/MediaLog.h"
#include "media/WorkParams.h"
#include "platform/Unicode.h"

namespace {

// The folder is taken from the path as FFmpegPathArg gives it, the same form that follows -i, so
// the working folder and the input argument agree.
std::wstring ArgFolderOf(const std::wstring& path) {
  std::wstring folder;
  GetDirOfPath(folder, FFmpegPathArg(path));
  return folder;
}

// Records the outcome in msg and hands `ok` back, so a caller can report and return in one
// statement. Success passes an empty text and leaves the cause at kNone, which overwrites whatever
// msg held.
bool FinishWork(const std::shared_ptr<FFMpegFuncMsg>& msg, const std::string& failure, bool ok,
                FailureCause cause = FailureCause::kNone) {
  msg->msg = failure;
  msg->failureCause = cause;
  return ok;
}

// FFmpeg writes into the output's folder, which it cannot make itself. Once committed, `output`
// is where the output went.
StepResult RunIntoOutput(TaskContext* context, FFMpegFuncTask& task,
                         const std::vector<std::wstring>& head, std::wstring& output,
                         const std::wstring& workingFolder, Json::Value& result) {
  OutputStaging staging(output);
  std::vector<std::wstring> args = head;
  // FFmpeg applies options to the file named after them, so the output must come last, behind all
  // of `head`.
  args.push_back(staging.Path());
  std::wstring errorText;
  StepResult ran = RunFFmpeg(context, errorText, task, args, true, workingFolder);
  // A failed commit replaces the successful run's result, so callers check one StepResult for both
  // steps; `output` changes only when both succeed.
  if (ran) ran = CommitStaging(staging);
  if (!ran) return ran;
  output = staging.Output();
  TellOutput(result, staging);
  return ran;
}

// The rate stays text because it is handed on as an FFmpeg option value, not computed with.
struct VideoShape {
  int width = 0;
  int height = 0;
  std::string frameRate;
};

// The stored picture size and rate of a video's first stream; false when they cannot be read.
bool ReadVideoShape(const std::wstring& path, VideoShape& shape) {
  const MediaInfoLibrary& library = MediaInfoLibrary::Instance();
  if (!library.IsLoaded()) return false;
  MediaInfoFile file(library, path);
  if (!file.IsOpen()) return false;
  // atoi gives 0 for empty or non-numeric text, which the final check turns into false. A missing
  // frame rate does not fail the read.
  shape.width = std::atoi(file.Get(MediaInfoLibrary::kVideo, L"Width").c_str());
  shape.height = std::atoi(file.Get(MediaInfoLibrary::kVideo, L"Height").c_str());
  shape.frameRate = file.Get(MediaInfoLibrary::kVideo, L"FrameRate");
  return shape.width > 0 && shape.height > 0;
}

// FFmpeg's stacking filters need equal heights side by side and equal widths one above the
// other, and otherwise fail without saying why to the user. A "size" scales the first input
// before it is stacked (the option builder's scale filter), so that size is the one compared.
std::string CheckStackSizes(const std::vector<std::wstring>& inputs, bool sideBySide,
                            const std::string& size, std::string& firstRate) {
  // -1 means no input has been measured yet; it cannot clash with a real side, since sizes below 1
  // are refused by ReadVideoShape or ignored when they come from `size`.
  int first = -1;
  for (const std::wstring& input : inputs) {
    VideoShape shape;
    if (!ReadVideoShape(input, shape)) {
      MEDIA_LOG(2, L"no picture size for %ls", input.c_str());
      return "输入文件不是视频!";
    }
    if (first < 0) {
      firstRate = shape.frameRate;
      // "1280x720" gives 1280 and 720. For a first input stored as 1920x1080 and stacked side by
      // side, 720 is then the height the others must have. Without an "x", or with a part below 1,
      // the stored size stands.
      const std::size_t x = size.find('x');
      const int width = x == std::string::npos ? 0 : std::atoi(size.substr(0, x).c_str());
      const int height = x == std::string::npos ? 0 : std::atoi(size.substr(x + 1).c_str());
      if (width >= 1 && height >= 1) {
        shape.width = width;
        shape.height = height;
      }
    }
    const int side = sideBySide ? shape.height : shape.width;
    if (first < 0) first = side;
    if (side != first)
      return sideBySide ? "左右拼接的视频高度必须相同!" : "上下拼接的视频宽度必须相同!";
  }
  return {};
}

}  // namespace

bool ProcessMedia(FFMpegFuncTask& task, TaskContext* context,
                  const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin ProcessMedia.");
  const std::wstring input = ParamText(task._params, "input");
  if (!RegularFileExists(input)) return FinishWork(msg, "输入文件不存在!", false);
  std::wstring output = ParamText(task._params, "output");
  if (output.empty()) return FinishWork(msg, "输出文件路径不能为空!", false);

  const int type = task._funcType;
  // These flags only tell the option builder what to leave out; the explicit -an and -vn switches
  // are added below for types 5 and 6 alone.
  const bool dropVideo = type == 4 || type == 6;
  const bool dropAudio = type == 5 || type == 12;
  std::vector<std::wstring> options;
  std::vector<std::wstring> cut;
  std::string failure;
  if (!BuildFFmpegOptions(options, task, cut, dropAudio, dropVideo, failure, context)) {
    // The temporary folder is removed here as well as after a run, so each way out once the
    // builder has been called cleans up.
    DeleteTmpFolderBeside(output, task);
    return FinishWork(msg, failure, false);
  }
  if (type == 5) options.push_back(L"-an");
  if (type == 6) options.push_back(L"-vn");
  // Naming the format keeps FFmpeg from choosing one by the output's extension.
  if (type == 13) options.insert(options.end(), {L"-f", L"gif"});
  // One picture under one name: without these the image muxer refuses the second frame.
  if (type == 12) {
    options.insert(options.end(), {L"-f", L"image2", L"-update", L"1", L"-frames:v", L"1"});
  }

  MakeFolderOf(output);
  const std::wstring asked = output;
  // The position of each group matters: `cut` stands ahead of this -i and the builder's options
  // behind it, and FFmpeg applies an option to the next file named.
  std::vector<std::wstring> args = cut;
  args.insert(args.end(), {L"-y", L"-i", FFmpegPathArg(input)});
  args.insert(args.end(), options.begin(), options.end());
  if (!cut.empty()) args.push_back(L"-shortest");
  const StepResult done =
      RunIntoOutput(context, task, args, output, ArgFolderOf(input), msg->result);
  DeleteTmpFolderBeside(asked, task);
  if (!done) {
    MEDIA_LOG(2, L"ProcessMedia failed for %ls", output.c_str());
    return FinishWork(msg, "视频处理失败!", false, done.cause);
  }
  // A single picture is its own result: msg gets its path, a JPEG cover made from it under a fresh
  // name, and fileType 2. The other types have GetMediaInfo report on the output instead.
  if (type == 12) {
    const std::wstring cover = task._ffmpegPath + L"cover/" + NewFreshNumberW() + L".jpg";
    MakeFolderOf(cover);
    ConvertImageToJpeg(output, cover);
    msg->result["cover"] = platform::WideToUtf8String(cover);
    msg->result["file"] = platform::WideToUtf8String(output);
    msg->result["fileType"] = 2;
  } else {
    GetMediaInfo(context, output, task, true, msg);
  }
  MEDIA_LOG(4, L"end ProcessMedia.");
  return FinishWork(msg, "", true);
}

bool StackVideos(FFMpegFuncTask& task, TaskContext* context,
                 const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin StackVideos.");
  // Looking up a name in a JSON value that is no object is an error in JsonCpp, so null stands in;
  // it is not an array and is refused just below.
  const Json::Value& list =
      task._params.isObject() ? task._params["input"] : Json::Value::nullSingleton();
  if (!list.isArray() || list.size() < 2)
    return FinishWork(msg, "input应该是大于1个的数组!", false);
  std::wstring output = ParamText(task._params, "output");
  if (output.empty()) return FinishWork(msg, "输出文件路径不能为空!", false);
  std::vector<std::wstring> inputs;
  for (const Json::Value& element : list) {
    // A number or an object is no path.
    const std::wstring path =
        element.isString() ? platform::Utf8ToWideString(element.asString()) : std::wstring();
    if (!RegularFileExists(path)) return FinishWork(msg, "输入文件不存在!", false);
    inputs.push_back(path);
  }
  // 0, also the default, puts the videos side by side; any other number puts them one above the
  // other.
  const bool sideBySide = JsonGetInt(task._params, "mergedirection", 0) == 0;
  std::string firstRate;
  const std::string size = JsonGetString(task._params, "size", "");
  // An empty string means the sizes fit. The call also fills firstRate, which the -r option below
  // needs.
  if (std::string refused = CheckStackSizes(inputs, sideBySide, size, firstRate);
      !refused.empty()) {
    return FinishWork(msg, refused, false);
  }

  std::vector<std::wstring> options;
  std::vector<std::wstring> cut;
  std::string failure;
  if (!BuildFFmpegOptions(options, task, cut, false, false, failure, context)) {
    DeleteTmpFolderBeside(output, task);
    return FinishWork(msg, failure, false);
  }
  // Pictures of different rates meet in the stacking filter at every rate's instants; without
  // one output rate FFmpeg writes a frame for each of them, thousands a second.
  if (JsonGetString(task._params, "fps", "").empty() && IsSafeOptionValue(firstRate)) {
    options.insert(options.end(), {L"-r", platform::Utf8ToWideString(firstRate)});
  }
  MakeFolderOf(output);
  const std::wstring asked = output;
  std::vector<std::wstring> args = cut;
  args.push_back(L"-y");
  // FFmpeg numbers its inputs in the order of their -i, so the list's order must be kept;
  // CheckStackSizes also treats the first one specially.
  for (const std::wstring& input : inputs) {
    args.push_back(L"-i");
    args.push_back(FFmpegPathArg(input));
  }
  args.insert(args.end(), options.begin(), options.end());
  // The inputs may lie in different folders, so no single input's folder is passed as the working
  // folder.
  const StepResult done = RunIntoOutput(context, task, args, output, {}, msg->result);
  DeleteTmpFolderBeside(asked, task);
  if (!done) return FinishWork(msg, "合并视频失败!", false, done.cause);
  GetMediaInfo(context, output, task, true, msg);
  MEDIA_LOG(4, L"end StackVideos.");
  return FinishWork(msg, "", true);
}
