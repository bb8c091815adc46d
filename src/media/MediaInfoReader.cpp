/*
 * Turns MediaInfo's text answers about a file into typed JSON fields. DescribeMediaFile first
 * makes sure the path is a regular file, then asks for the video and audio formats, and whether
 * those two answers are empty decides which groups of fields follow. The number and time parsers
 * feed it, and the functions in MediaInfoSources are called only where an answer is missing or a
 * cover is wanted. The displayed size is worked out last, because the cover is grabbed at that
 * size.
 */
#include "media/MediaInfoReader.h"

#include "base/CommonHelper.h"
#include "media/FFmpegPaths.h"
#include "media/MediaLibraryBinding.h"
#include "media/MediaLibraryStart.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Kind = MediaInfoLibrary::StreamKind;

// The bounds are tested before the cast because converting an out-of-range double to int is
// undefined. NaN and the infinities give 0, while a finite 3e9 gives 2147483647.
int ClampToInt(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

double ReadReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Without a colon the text already counts milliseconds: "5000" stays 5000, whereas TimeTextToMs
// would read it as seconds and give 5000000.
int DurationMs(const std::string& text) {
  if (text.find(':') != std::string::npos) return TimeTextToMs(text);
  return StringToInt(text);
}

// Goes by stat, so a folder fails the regular-file test and a link counts as what it points to.
bool IsExistingFile(const std::wstring& path) {
  struct stat info {};
  return !path.empty() && ::stat(platform::WideToUtf8String(path).c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}

}  // namespace

// Only the last piece may carry a fraction. "01:02:03.5" gives 3600000 + 120000 + 3500 = 3723500.
// The factors 60000.0 and 3600000.0 keep the products in double, so a huge hour count is clamped
// instead of overflowing an int.
int TimeTextToMs(const std::string& text) {
  std::vector<std::string> pieces;
  SplitStringA(text, pieces, ":");
  switch (pieces.size()) {
    case 1:
      return ClampToInt(ReadReal(pieces[0]) * 1000);
    case 2:
      return ClampToInt(ReadReal(pieces[1]) * 1000 + StringToInt(pieces[0]) * 60000.0);
    case 3:
      return ClampToInt(StringToInt(pieces[0]) * 3600000.0 + ReadReal(pieces[2]) * 1000 +
                        StringToInt(pieces[1]) * 60000.0);
    default:
      return 0;
  }
}

// A result of 0 means no usable ratio, and ComputeDisplayedSize then keeps the stored size.
double ParseAspectRatio(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return text.empty() ? 0.0 : ReadReal(text);
  const int denominator = StringToInt(text.substr(colon + 1));
  if (denominator == 0) return 0.0;
  return static_cast<double>(StringToInt(text.substr(0, colon))) / denominator;
}

// One side is shrunk and the other kept, so the result never exceeds the stored size. 720x576 at
// 16:9 would be 1024 wide, so the height becomes 720 / (16 / 9) = 405; 1920x1080 at 4:3 becomes
// 1440x1080.
DisplayedSize ComputeDisplayedSize(int width, int height, double dar) {
  DisplayedSize size{width, height, true};
  if (!std::isfinite(dar) || dar <= 0) return size;
  const double shown = height * dar;
  // Absorbs ratios rounded in text: 1080 * 1.778 is 1920.24, which still counts as 1920.
  if (shown >= width - 5 && shown <= width + 5) return size;
  size.stored = false;
  if (shown > width + 5) {
    size.height = ClampToInt(std::round(width / dar));
  } else {
    size.width = ClampToInt(std::round(shown));
  }
  return size;
}

int ParseProbedFrameRate(const std::string& output) {
  const std::size_t fps = output.find("fps,");
  if (fps == std::string::npos) return 0;
  // Searches backwards from the character before "fps,". At position 0 the subtraction would wrap
  // round, so the search starts at 0 there and finds no comma. In ", 25 fps," the text between is
  // " 25 ", which becomes "25".
  const std::size_t comma = output.rfind(',', fps == 0 ? 0 : fps - 1);
  if (comma == std::string::npos || comma >= fps) return 0;
  std::string number;
  for (std::size_t i = comma + 1; i < fps; ++i) {
    if (output[i] != ' ') number += output[i];
  }
  return StringToInt(number);
}

bool MediaLibraryDuration(const std::wstring& path, uint32_t& milliseconds) {
  // Has to come before the entry point is read, since a deferred binding may not have filled it
  // yet.
  EnsureMediaPlayerInit();
  const JdOpenMediaFileFn open = GetMediaLibraryBinding().openMediaFile;
  if (open == nullptr) return false;
  std::unique_ptr<IJdMedia, JdMediaRelease> media(open(path.c_str()));
  if (!media) return false;
  IJdMediaPlayback* raw = nullptr;
  if (media->CreatePlayback(&raw) != 0 || raw == nullptr) return false;
  // Declared after media, so the playback is released before the media it was created from.
  std::unique_ptr<IJdMediaPlayback, JdMediaRelease> playback(raw);
  int32_t current = 0;
  int32_t stop = 0;
  playback->GetPositions(&current, &stop);
  playback->Stop();
  milliseconds = static_cast<uint32_t>(stop);
  return true;
}

bool DescribeMediaFile(const std::wstring& path, const MediaInfoSources& sources,
                       Json::Value& result, std::string& msg) {
  if (!IsExistingFile(path)) {
    msg = "输入文件不存在!";
    return false;
  }
  // Stands in for a null library, so the code below needs no null checks.
  static const MediaInfoLibrary kAbsent(std::vector<std::string>{});
  const MediaInfoLibrary& library = sources.library != nullptr ? *sources.library : kAbsent;
  const MediaInfoFile info(library, path);

  const std::string videoFormat = info.Get(MediaInfoLibrary::kVideo, L"Format");
  const std::string audioFormat = info.Get(MediaInfoLibrary::kAudio, L"Format");
  const bool hasVideo = !videoFormat.empty();
  const bool hasAudio = !audioFormat.empty();
  // A file with both kinds of stream counts as video.
  result["fileType"] = hasVideo ? 0 : hasAudio ? 1 : -1;
  result["fileFormat"] = info.Get(MediaInfoLibrary::kGeneral, L"Format");
  result["overallbitrate"] = StringToInt(info.Get(MediaInfoLibrary::kGeneral, L"OverallBitRate"));

  int width = 0;
  int height = 0;
  double dar = 0;
  if (hasVideo) {
    width = StringToInt(info.Get(MediaInfoLibrary::kVideo, L"Width"));
    height = StringToInt(info.Get(MediaInfoLibrary::kVideo, L"Height"));
    result["videoFormat"] = videoFormat;
    result["width"] = width;
    result["height"] = height;
    int fps = StringToInt(info.Get(MediaInfoLibrary::kVideo, L"FrameRate"));
    // The probe runs only for a rate below 1, since it may cost a whole FFmpeg run.
    if (fps < 1 && sources.probeFrameRate) fps = sources.probeFrameRate();
    result["fps"] = fps;
    result["vbitrate"] = StringToInt(info.Get(MediaInfoLibrary::kVideo, L"BitRate"));
    std::string duration = info.Get(MediaInfoLibrary::kVideo, L"Duration");
    if (duration.empty()) duration = info.Get(MediaInfoLibrary::kVideo, L"DURATION");
    result["duration"] = DurationMs(duration);
    dar = ParseAspectRatio(info.Get(MediaInfoLibrary::kVideo, L"DisplayAspectRatio"));
    result["dar"] = dar;
  }
  if (hasAudio) {
    result["audioFormat"] = audioFormat;
    result["abitrate"] = StringToInt(info.Get(MediaInfoLibrary::kAudio, L"BitRate"));
    result["channels"] = StringToInt(info.Get(MediaInfoLibrary::kAudio, L"Channel(s)"));
    result["freq"] = StringToInt(info.Get(MediaInfoLibrary::kAudio, L"SamplingRate"));
    // With a video stream the duration set above stands, and the sound's is not asked for.
    if (!hasVideo) {
      std::string duration;
      const std::pair<Kind, const wchar_t*> order[] = {{MediaInfoLibrary::kGeneral, L"Duration"},
                                                       {MediaInfoLibrary::kAudio, L"Duration"},
                                                       {MediaInfoLibrary::kGeneral, L"DURATION"},
                                                       {MediaInfoLibrary::kAudio, L"DURATION"}};
      // The first answer that isn't empty wins, with both places tried under one spelling before
      // the other spelling.
      for (const auto& [kind, name] : order) {
        duration = info.Get(kind, name);
        if (!duration.empty()) break;
      }
      uint32_t fromLibrary = 0;
      if (!duration.empty()) {
        result["duration"] = DurationMs(duration);
      } else if (sources.libraryDuration && sources.libraryDuration(fromLibrary)) {
        result["duration"] = fromLibrary;
      }
    }
  }

  result["file"] = platform::WideToUtf8String(path);
  result["fileid"] = Int64ToString(NewFreshNumber());
  // Without video all three values are still 0, so both real sizes come out as 0.
  const DisplayedSize shown = ComputeDisplayedSize(width, height, dar);
  result["realwidth"] = shown.width;
  result["realheight"] = shown.height;

  if (hasVideo && sources.grabCover) {
    std::wstring sizeText;
    // The size text is filled only when the shown size differs from the stored one, for example
    // "720x405".
    if (!shown.stored) {
      sizeText = std::to_wstring(shown.width) + L"x" + std::to_wstring(shown.height);
    }
    result["cover"] = platform::WideToUtf8String(sources.grabCover(sizeText));
  }
  msg.clear();
  return true;
}
