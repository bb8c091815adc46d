/*
 * Builds one tall picture from a list of image files, saves it and adds a small cover. The
 * parameters are checked before anything is created; then each input is loaded, scaled to the
 * canvas width and placed, the canvas is saved through OutputStaging, and last the same canvas is
 * shrunk for the cover. Every way out goes through Finish, which puts the failure text, empty on
 * success, into the message.
 */
#include "media/LongImageWork.h"

#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "imaging/CxImage.h"
#include "media/FFmpegPaths.h"
#include "media/MediaLog.h"
#include "media/WorkParams.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cwctype>

namespace {

bool IsPng(const std::wstring& path) {
  const std::size_t dot = path.rfind(L'.');
  const std::size_t slash = path.rfind(L'/');
  // A dot before the last slash belongs to a folder: "/a.b/pic" has no extension.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
  std::wstring ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return std::towlower(c); });
  return ext == L".png";
}

bool StopRequested(FFMpegFuncTask& task, TaskContext* context) {
  return task.IsQuit() ||
         (context != nullptr && context->cancelEvent != nullptr && context->cancelEvent->IsSet());
}

bool Finish(const std::shared_ptr<FFMpegFuncMsg>& msg, const std::string& failure, bool ok) {
  if (!failure.empty()) MEDIA_LOG(2, L"MakeLongImage: %hs", failure.c_str());
  msg->msg = failure;
  MEDIA_LOG(4, L"end MakeLongImage.");
  return ok;
}

}  // namespace

bool MakeLongImage(FFMpegFuncTask& task, TaskContext* context,
                   const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin MakeLongImage.");
  const Json::Value& params = task._params;
  const Json::Value& inputs = params.isObject() ? params["input"] : Json::Value::nullSingleton();
  if (!inputs.isArray() || inputs.size() < 2 || inputs.size() > 299) {
    return Finish(msg, "input应该是大于1个小于300个的数组!", false);
  }
  const std::wstring output = platform::Utf8ToWideString(JsonGetString(params, "output", ""));
  if (output.empty()) return Finish(msg, "输出文件路径不能为空!", false);
  const int64_t width = JsonGetInt64(params, "longimagewidth", -1);
  const int bpp = JsonGetInt(params, "longimagebpp", 24);
  const int64_t height = JsonGetInt64(params, "longimageheight", -1);
  // A missing size arrives as -1 and fails here. The cap check below divides by height, so zero
  // must be gone by then; after both checks each side is at most 300,000,000 and fits an int.
  if (width < 1 || height < 1) return Finish(msg, "长图大小设置错误!", false);
  // A canvas is held whole in memory: a size beyond the cap would take the machine's memory
  // or fail its allocation half way.
  if (LongImageCanvasTooLarge(width, height)) return Finish(msg, "长图尺寸过大!", false);

  MakeFolderOf(output);
  CxImage canvas;
  if (!canvas.Create(static_cast<int>(width), static_cast<int>(height), bpp)) {
    return Finish(msg, "长图生成失败!", false);
  }
  task.PostProgress(10);

  const int count = static_cast<int>(inputs.size());
  int64_t y = 0;
  int step = 80;
  // y counts up from the bottom edge, so the list is walked from its end: with heights 400 and 300
  // the second picture lies at 0 and the first at 300, above it. A stop is noticed once per
  // picture.
  for (int i = count - 1; i >= 0; --i, step += 80) {
    if (StopRequested(task, context)) return Finish(msg, "用户取消!", false);
    const Json::Value& element = inputs[i];
    const std::wstring path =
        element.isString() ? platform::Utf8ToWideString(element.asString()) : std::wstring();
    if (!RegularFileExists(path)) return Finish(msg, "输入图片文件不存在!", false);
    CxImage image;
    if (!image.Load(path)) return Finish(msg, "输入图片文件加载失败!", false);
    int64_t h = image.GetHeight();
    if (image.GetWidth() != width) {
      // Keeps the shape: 1600x900 on a canvas 800 wide becomes 900 * 800 / 1600 = 450 high. A very
      // flat picture, 2000x1, would come to 0 and is refused.
      h = h * width / image.GetWidth();
      if (h < 1 || !image.Resample(static_cast<int>(width), static_cast<int>(h), 1)) {
        return Finish(msg, "输入图片文件加载失败!", false);
      }
    }
    // Pictures wholly above the top edge cost nothing to place.
    if (y < height) canvas.MixFrom(image, 0, static_cast<int>(y));
    // Spreads the pictures over 10 to 90: four inputs give 30, 50, 70 and 90.
    task.PostProgress(step / count + 10);
    y += h;
  }

  // Under a staging name first, as FFmpeg's outputs: a file put under the output's name
  // meanwhile keeps it, and the picture takes the next free one.
  OutputStaging staging(output);
  // The format follows the name asked for.
  if (!canvas.Save(staging.Path(), IsPng(output) ? CXIMAGE_FORMAT_PNG : CXIMAGE_FORMAT_JPG) ||
      !staging.Commit()) {
    return Finish(msg, "长图生成失败!", false);
  }
  task.PostProgress(95);
  msg->result["file"] = platform::WideToUtf8String(staging.Output());
  TellOutput(msg->result, staging);
  msg->result["realwidth"] = static_cast<Json::Int64>(width);
  msg->result["realheight"] = static_cast<Json::Int64>(height);

  const std::wstring cover = task._ffmpegPath + L"cover/" + NewFreshNumberW() + L".jpg";
  MakeFolderOf(cover);
  // A canvas of 1000x5000 gives 1500; one of 8000x20 gives 0, which the max below raises to 1.
  const int coverHeight =
      static_cast<int>(static_cast<uint64_t>(height) * 300u / static_cast<uint64_t>(width));
  // Resample overwrites the canvas, so the cover must come after the long image is saved. A cover
  // that fails is only logged, since the main output is already committed.
  if (!canvas.Resample(300, std::max(1, coverHeight), 1) ||
      !canvas.Save(cover, CXIMAGE_FORMAT_JPG)) {
    MEDIA_LOG(2, L"no cover for %ls", staging.Output().c_str());
  }
  msg->result["cover"] = platform::WideToUtf8String(cover);
  return Finish(msg, "", true);
}
