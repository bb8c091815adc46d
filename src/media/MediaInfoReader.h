#pragma once

#include "media/MediaInfoLibrary.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>

// What the media-information reader asks of its surroundings besides MediaInfo.
struct MediaInfoSources {
  const MediaInfoLibrary* library = nullptr;
  // The frame rate from FFmpeg's description, for files whose FrameRate reads below 1.
  std::function<int()> probeFrameRate;
  // The stop position (ms) from the media-file library, for audio without a duration.
  std::function<bool(uint32_t& milliseconds)> libraryDuration;
  // Asked only for a cover of a video: receives the size text ("WxH", or empty for the stored
  // size) and answers the cover path written as "cover".
  std::function<std::wstring(const std::wstring& sizeText)> grabCover;
};

// Fills result with the file's description ("fileType", "fileFormat", sizes, rates, "duration",
// "dar", "file", "fileid", "realwidth", "realheight", "cover"). False, with "输入文件不存在!" in
// msg and result untouched, when the path names no file. Without MediaInfo the call still
// succeeds and "fileType" is -1.
bool DescribeMediaFile(const std::wstring& path, const MediaInfoSources& sources,
                       Json::Value& result, std::string& msg);

// "01:02:03.5", "02:03.5" or "123.5" in milliseconds; other forms give 0.
int TimeTextToMs(const std::string& text);

// "16:9" as 16 / 9; "1.778" as it reads; 0 for empty text or a zero denominator.
double ParseAspectRatio(const std::string& text);

struct DisplayedSize {
  int width = 0;
  int height = 0;
  bool stored = true;  // the stored size is shown as it is (within 5 pixels)
};
// The size a player shows: the stored height times the aspect ratio against the stored width,
// within 5 pixels the stored size. An aspect ratio that is not a positive number shows the
// stored size rather than a width of 0.
DisplayedSize ComputeDisplayedSize(int width, int height, double dar);

// The number before the first "fps," of FFmpeg's stream description; 0 when there is none.
int ParseProbedFrameRate(const std::string& output);

// The media-file library's stop position of the file, when that library is bound.
bool MediaLibraryDuration(const std::wstring& path, uint32_t& milliseconds);
