/*
 * Turns a job's parameters into the cut and the options of one FFmpeg run. The cut and the plain
 * codec options come first, then the video and audio filters are gathered as two comma-joined
 * chains, and the watermark parts are added to them. Only at the end is it decided whether the
 * chains go out as a stacking graph, an overlay graph or plain -vf and -af. The task is both
 * source and target: its parameters are read and its _cutDuration is written.
 */
#include "media/FFmpegOptionsBuilder.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/FFmpegArgs.h"
#include "media/WatermarkOptions.h"
#include "media/WorkParams.h"
#include "platform/Unicode.h"

#include <cstdio>

namespace {

// The option texts take an integer as its decimal text; a number with a fraction counts as
// missing, as the page never sends one.
std::wstring OptionText(const Json::Value& params, const char* key) {
  if (params.isObject() && params[key].type() == Json::realValue) return {};
  return ParamText(params, key);
}

// Keeps the low 32 bits, so 4294967297 becomes 1 while the default -1 stays -1 and still fails the
// range checks of the callers.
int Low32(int64_t value) { return static_cast<int>(static_cast<uint32_t>(value)); }

void AddTo(std::wstring& chain, const std::wstring& element) {
  // An empty element adds no comma, since FFmpeg refuses an empty filter between two commas;
  // callers can therefore pass parts that may be missing.
  if (element.empty()) return;
  if (!chain.empty()) chain += L",";
  chain += element;
}

void AddOption(std::vector<std::wstring>& options, const wchar_t* name, const std::wstring& value) {
  // Name and value go in together or not at all, as a name without its value would swallow the
  // next argument.
  if (value.empty()) return;
  options.push_back(name);
  options.push_back(value);
}

const Json::Value& OptionMember(const Json::Value& object, const char* key) {
  // Indexing a JSON value that is not an object by key is an error in JsonCpp, so a shared null
  // value stands in, and its reference stays valid after the return.
  if (!object.isObject()) return Json::Value::nullSingleton();
  return object[key];
}

void AddCut(FFMpegFuncTask& task, std::vector<std::wstring>& cut) {
  const int64_t begin = JsonGetInt64(task._params, "beginpos", -1);
  const int64_t duration = JsonGetInt64(task._params, "duration", -1);
  const int64_t end = JsonGetInt64(task._params, "endpos", -1);
  // Without a begin of 0 or more there is no cut, even when a duration or an end is given.
  if (begin < 0) return;
  // A duration wins over an end when both are present. _cutDuration is in whole seconds, the
  // fraction dropped: 5000 to 12500 ms gives 7.
  if (duration > 0) {
    cut = {L"-ss", FormatCutTime(begin), L"-t", FormatCutTime(duration)};
    task._cutDuration = static_cast<int>(duration / 1000);
  } else if (end > 0) {
    cut = {L"-ss", FormatCutTime(begin), L"-to", FormatCutTime(end)};
    task._cutDuration = static_cast<int>((end - begin) / 1000);
  }
}

// "1280x720" as a scale and its display aspect; nothing for a side that does not read as at
// least 1, where the aspect would be no finite number.
std::wstring ScaleFilter(const std::string& size) {
  const std::size_t x = size.find('x');
  if (x == std::string::npos) return {};
  const int width = std::atoi(size.substr(0, x).c_str());
  const int height = std::atoi(size.substr(x + 1).c_str());
  if (width < 1 || height < 1) return {};
  wchar_t text[96];
  swprintf(text, 96, L"scale=%dx%d,setdar=%.4f", width, height,
           static_cast<double>(width) / height);
  return text;
}

void AddVideoFilters(FFMpegFuncTask& task, bool dropVideo, std::wstring& video, std::wstring& audio,
                     std::vector<std::wstring>& options) {
  const Json::Value& params = task._params;
  const std::wstring subtitles = ParamText(params, "subtitlefile");
  if (RegularFileExists(subtitles)) {
    // The path is made absolute before it is escaped, because the escaped text is no longer a path
    // that could be resolved.
    AddTo(video, L"ass=filename=" + EscapeFilterValue(FFmpegPathArg(subtitles)));
  }
  if (!dropVideo) AddTo(video, ScaleFilter(JsonGetString(params, "size", "")));

  const int x = Low32(JsonGetInt64(params, "x", -1));
  const int y = Low32(JsonGetInt64(params, "y", -1));
  const int width = Low32(JsonGetInt64(params, "width", -1));
  const int height = Low32(JsonGetInt64(params, "height", -1));
  // FFmpeg runs the chain from left to right, so the crop after the scale counts its pixels in the
  // scaled picture, and the logo boxes below count theirs in the cropped one.
  if (x >= 0 && y >= 0 && width > 0 && height > 0) {
    AddTo(video, L"crop=" + std::to_wstring(width) + L":" + std::to_wstring(height) + L":" +
                     std::to_wstring(x) + L":" + std::to_wstring(y));
  }

  const Json::Value& logos = OptionMember(params, "delogo");
  if (logos.isArray()) {
    for (const Json::Value& logo : logos) {
      const int lx = Low32(JsonGetInt64(logo, "x", -1));
      const int ly = Low32(JsonGetInt64(logo, "y", -1));
      const int lw = Low32(JsonGetInt64(logo, "width", -1));
      const int lh = Low32(JsonGetInt64(logo, "height", -1));
      // A box with a missing or unusable side is passed over by itself; the other boxes still
      // apply.
      if (lx < 0 || ly < 0 || lw <= 0 || lh <= 0) continue;
      AddTo(video, L"delogo=x=" + std::to_wstring(lx) + L":y=" + std::to_wstring(ly) + L":w=" +
                       std::to_wstring(lw) + L":h=" + std::to_wstring(lh));
    }
  }

  const int rotation = JsonGetInt(params, "rotationmode", -1);
  if (rotation == 0) AddTo(video, L"hflip");
  if (rotation == 1) AddTo(video, L"vflip");
  // Modes 2 to 5 map to FFmpeg's transpose values 0 to 3, so mode 3 gives "transpose=1". A missing
  // mode reads as -1 and adds nothing.
  if (rotation >= 2 && rotation <= 5) AddTo(video, L"transpose=" + std::to_wstring(rotation - 2));

  if (task._funcType == 15) {
    AddTo(video, L"reverse");
    if (JsonGetBool("areverse", params, true)) AddTo(audio, L"areverse");
  }

  const double vspeed = JsonGetDouble(-1.0, params, "vspeed");
  if (vspeed > 0) {
    // Timestamps shrink as the speed grows: a vspeed of 2 gives "setpts=0.5*PTS". The factor keeps
    // two decimals, so 3 gives 0.33.
    AddTo(video, L"setpts=" + TrimSpeedText(1.0 / vspeed) + L"*PTS");
    const double aspeed = JsonGetDouble(-1.0, params, "aspeed");
    // A changed picture speed without a sound speed drops the sound, which would otherwise run out
    // of step with the picture.
    if (aspeed <= 0) {
      options.push_back(L"-an");
    } else {
      AddTo(audio, L"atempo=" + TrimSpeedText(aspeed));
    }
  }
}

}  // namespace

std::wstring FormatCutTime(int64_t milliseconds) {
  const int64_t s = milliseconds / 1000;
  wchar_t text[48];
  // 3723004 ms is 3723 s, which gives "01:02:03.004"; hours are not wrapped at 24.
  swprintf(text, 48, L"%02lld:%02lld:%02lld.%03lld", static_cast<long long>(s / 3600),
           static_cast<long long>(s % 3600 / 60), static_cast<long long>(s % 60),
           static_cast<long long>(milliseconds - s * 1000));
  return text;
}

std::wstring TrimSpeedText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  // "2.00" loses three characters, the point included, and "0.50" only its last zero; "1.25" stays
  // whole.
  if (out.size() >= 3 && out.compare(out.size() - 2, 2, "00") == 0) {
    out.erase(out.size() - 3);
  } else if (!out.empty() && out.back() == '0') {
    out.pop_back();
  }
  return platform::Utf8ToWideString(out);
}

bool BuildFFmpegOptions(std::vector<std::wstring>& options, FFMpegFuncTask& task,
                        std::vector<std::wstring>& cut, bool dropAudio, bool dropVideo,
                        std::string& failure, TaskContext* context) {
  options.clear();
  cut.clear();
  const Json::Value& params = task._params;
  AddCut(task, cut);
  if (!dropVideo) {
    AddOption(options, L"-vcodec", OptionText(params, "vcodec"));
    AddOption(options, L"-r", OptionText(params, "fps"));
    AddOption(options, L"-b", OptionText(params, "vbitrate"));
  }
  if (!dropAudio) {
    AddOption(options, L"-acodec", OptionText(params, "acodec"));
    AddOption(options, L"-ab", OptionText(params, "abitrate"));
    AddOption(options, L"-ac", OptionText(params, "channels"));
    AddOption(options, L"-ar", OptionText(params, "freq"));
    AddOption(options, L"-vol", OptionText(params, "vol"));
  }

  std::wstring video;
  std::wstring audio;
  AddVideoFilters(task, dropVideo, video, audio, options);

  WatermarkParts marks;
  // On failure the options are already partly filled, so the caller must go by the result and not
  // by the list.
  if (!BuildWatermarkOptions(task, ParamText(params, "output"), marks, failure, context))
    return false;
  // Text marks come after the crop, the flips and the speed change, so none of these cuts or
  // mirrors them.
  AddTo(video, marks.textChain);

  std::wstring stack;
  const Json::Value& inputs = OptionMember(params, "input");
  // Stacking needs at least two inputs; with fewer, the job falls through to the overlay or plain
  // filters below. Two inputs and no direction give "hstack=inputs=2".
  if (task._funcType == 18 && inputs.isArray() && inputs.size() >= 2) {
    stack = (JsonGetInt(params, "mergedirection", 0) == 0 ? L"hstack" : L"vstack");
    stack += L"=inputs=" + std::to_wstring(inputs.size());
  }

  // A stacking graph has no place for overlays, so their pictures are not made inputs either.
  // The pictures go in front of every other option: an option before "-i" would be read as
  // one of that input's.
  if (stack.empty() && !marks.overlayChain.empty()) {
    std::vector<std::wstring> pictures;
    // -ignore_loop is an option of the input that follows it, so it must stand before the
    // pictures. With 0 the animation repeats as its file says, possibly for ever, and -shortest
    // then ends the output with its shortest stream.
    if (marks.animated) pictures.insert(pictures.end(), {L"-ignore_loop", L"0"});
    pictures.insert(pictures.end(), marks.overlayInputs.begin(), marks.overlayInputs.end());
    if (marks.animated) pictures.push_back(L"-shortest");
    options.insert(options.begin(), pictures.begin(), pictures.end());
  }

  // The stacking graph's one output is the picture; the sound of the first input keeps its own
  // chain rather than being joined into a picture chain, where FFmpeg refuses it.
  if (!stack.empty()) {
    // The picture filters lead into the stack in one chain, such as
    // "scale=640x360,setdar=1.7778,hstack=inputs=2".
    std::wstring graph = video;
    AddTo(graph, stack);
    options.insert(options.end(), {L"-lavfi", graph});
    if (!audio.empty()) options.insert(options.end(), {L"-af", audio});
  } else if (!marks.overlayChain.empty()) {
    std::wstring graph = video;
    AddTo(graph, marks.overlayChain);
    options.insert(options.end(), {L"-filter_complex", graph});
    if (!audio.empty()) options.insert(options.end(), {L"-af", audio});
  } else {
    // FFmpeg refuses -vf for a stream that comes out of a complex graph, so the picture chain goes
    // out here or in one of the graphs above, never twice.
    if (!video.empty()) options.insert(options.end(), {L"-vf", video});
    if (!audio.empty()) options.insert(options.end(), {L"-af", audio});
  }
  return true;
}
