/*
 * Takes stills from a video by running FFmpeg once for each. VideoScreenshot checks the parameters
 * and gathers what the runs share in a ShotOptions; TakeShot makes one picture and passes back the
 * path it was stored under. A single picture is then loaded again by DescribePicture for its size
 * and cover, while a series only returns its list of paths.
 */
#include "media/ScreenshotWork.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "imaging/CxImage.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegOptionsBuilder.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaLog.h"
#include "media/WorkParams.h"
#include "platform/Unicode.h"

namespace {

// Keeps the low 32 bits: 4294967297 becomes 1, and 4294967295 becomes -1, which turns the crop
// off.
int ShotLow32(int64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

// The same for each picture of a series; only time and path change. An empty `size` or `crop`
// leaves its argument out, and `folder` is the input's directory, passed on to RunFFmpeg.
struct ShotOptions {
  std::wstring input;
  std::wstring folder;
  std::wstring size;
  std::wstring crop;
};

// One picture at the time. FFmpeg writes under a staging name, read as a plain file name (a
// "%d" in the user's path is not a frame pattern), and only one frame: a time past the end
// writes nothing and so makes no picture. Once taken, `picture` is where it went.
StepResult TakeShot(FFMpegFuncTask& task, TaskContext* context, const ShotOptions& shot,
                    int64_t time, std::wstring& picture) {
  MakeFolderOf(picture);
  OutputStaging staging(picture);
  // With -ss before -i FFmpeg seeks in the input instead of decoding and dropping all that comes
  // before the time.
  std::vector<std::wstring> args = {L"-y", L"-ss", FormatCutTime(time), L"-i",
                                    FFmpegPathArg(shot.input)};
  // FFmpeg scales for an output -s after the -vf filters, so the crop rectangle is in the video's
  // own pixels and the cropped part is then resized.
  if (!shot.size.empty()) args.insert(args.end(), {L"-s", shot.size});
  args.insert(args.end(), {L"-f", L"image2", L"-update", L"1", L"-frames:v", L"1"});
  if (!shot.crop.empty()) args.insert(args.end(), {L"-vf", shot.crop});
  args.push_back(staging.Path());
  std::wstring errorText;
  StepResult ran = RunFFmpeg(context, errorText, task, args, false, shot.folder);
  if (ran) ran = CommitStaging(staging);
  if (ran) picture = staging.Output();
  return ran;
}

void DescribePicture(FFMpegFuncTask& task, const std::wstring& picture, Json::Value& result) {
  // Set before loading, so a picture that cannot be read back still reports its path.
  result["file"] = platform::WideToUtf8String(picture);
  CxImage image;
  if (!image.Load(picture)) return;
  result["bpp"] = image.GetBpp();
  result["realwidth"] = image.GetWidth();
  result["realheight"] = image.GetHeight();
  const std::wstring cover = task._ffmpegPath + L"cover/" + NewFreshNumberW() + L".jpg";
  MakeFolderOf(cover);
  const unsigned width = static_cast<unsigned>(image.GetWidth());
  // Keeps the proportions at width 300: 1920x1080 gives 1080 * 300 / 1920 = 168. A very wide
  // picture can come to 0, which is raised to 1 below.
  const int height = static_cast<int>(static_cast<unsigned>(image.GetHeight()) * 300u / width);
  if (!image.Resample(300, height > 0 ? height : 1, 1) || !image.Save(cover, CXIMAGE_FORMAT_JPG)) {
    MEDIA_LOG(2, L"no cover for %ls", picture.c_str());
  }
  result["cover"] = platform::WideToUtf8String(cover);
}

}  // namespace

bool VideoScreenshot(FFMpegFuncTask& task, TaskContext* context,
                     const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin VideoScreenshot.");
  const Json::Value& params = task._params;
  ShotOptions shot;
  shot.input = ParamText(params, "input");
  std::string failure;
  bool ok = false;
  const std::wstring output = ParamText(params, "output");
  const int64_t interval = JsonGetInt64(params, "interval", 0);
  const int count = JsonGetInt(params, "count", 1);
  if (!RegularFileExists(shot.input)) {
    failure = "输入文件不存在!";
  } else if (output.empty()) {
    failure = "输出文件路径不能为空!";
  } else if (count > 1 && interval <= 0) {
    failure = "count大于1时interval必须大于1!";
  } else {
    const int64_t begin = JsonGetInt64(params, "beginpos", 0);
    shot.size = ParamText(params, "size");
    const int x = ShotLow32(JsonGetInt64(params, "x", -1));
    const int y = ShotLow32(JsonGetInt64(params, "y", -1));
    const int width = ShotLow32(JsonGetInt64(params, "width", -1));
    const int height = ShotLow32(JsonGetInt64(params, "height", -1));
    // The -1 defaults mean that one missing value drops the crop. FFmpeg's filter takes the size
    // first: x 10, y 20, width 640, height 480 gives "crop=640:480:10:20".
    if (x >= 0 && y >= 0 && width > 0 && height > 0) {
      shot.crop = L"crop=" + std::to_wstring(width) + L":" + std::to_wstring(height) + L":" +
                  std::to_wstring(x) + L":" + std::to_wstring(y);
    }
    GetDirOfPath(shot.folder, FFmpegPathArg(shot.input));
    if (count <= 1) {
      // A copy, because TakeShot overwrites it with the final path.
      std::wstring picture = output;
      if (const StepResult taken = TakeShot(task, context, shot, begin, picture); taken) {
        DescribePicture(task, picture, msg->result);
        ok = true;
      } else {
        failure = "视频截图失败！";
        msg->failureCause = taken.cause;
      }
    } else {
      CreateDirectoryRecursive(output);
      std::wstring ext = ParamText(params, "icodec");
      if (ext.empty()) ext = L"jpg";
      Json::Value files(Json::arrayValue);
      for (int i = 0; i < count; ++i) {
        // No separator is added: "/tmp/shots/" gives "/tmp/shots/(0).jpg".
        std::wstring picture = output + L"(" + std::to_wstring(i) + L")." + ext;
        // From begin 5000 with interval 2000, the third picture (i = 2) is taken at 9000.
        if (const StepResult taken = TakeShot(task, context, shot, begin + i * interval, picture);
            taken) {
          // One picture is enough for a true result. A failed one does not end the loop, so the
          // list can be shorter than `count`, with the failure text still set.
          ok = true;
          files.append(platform::WideToUtf8String(picture));
        } else {
          failure = "视频截图失败！";
          msg->failureCause = taken.cause;
        }
      }
      // An array here, even an empty one, where a single picture gives a string.
      msg->result["file"] = files;
    }
  }
  if (!failure.empty()) MEDIA_LOG(2, L"VideoScreenshot: %hs", failure.c_str());
  msg->msg = failure;
  MEDIA_LOG(4, L"end VideoScreenshot.");
  return ok;
}
