#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>

#include "dubbing/TimeAxisElementData.h"

// The export request of the dubbing page as plain data: what the page reads from its video
// record and controls, turned into the parameters of the dubbing export without any widget.

struct DubbingVideoInfo {
  std::wstring path;
  int64_t durationMs = 0;
  int width = 0;
  int height = 0;
  int64_t videoBitrate = 0;
  std::string videoFormat;
  std::string audioFormat;
};

struct DubbingExportChoices {
  int sizeIndex = 0;    // "combo_video_size"
  int formatIndex = 0;  // "combo_video_format"
  int videoVolume = 100;
  bool mutedUnderClips = false;  // "opt_muffling_at_audio"
  std::wstring rootDir;          // the store's temporary folder, with its trailing separator
  std::wstring subtitleFile;     // the written subtitle file, empty without subtitles
  std::wstring musicPath;        // set only when the music file exists
  int musicVolume = 0;
  std::wstring musicDelayText;  // as typed
  std::wstring output;
};

struct VideoTargetSize {
  int width = 0;
  int height = 0;
  std::string text;  // "WxH"; empty keeps the source size
};

// The resolution of "combo_video_size": landscape when wider than high, a square counts as
// portrait. Index 0, an index outside the table or a source without size keeps the source.
VideoTargetSize ChooseTargetSize(int index, int width, int height);

// The source rate scaled by the area; a source without area keeps its rate (no division by 0).
int64_t ScaleVideoBitrate(int64_t sourceRate, int sourceWidth, int sourceHeight, int targetWidth,
                          int targetHeight);

// Muted segments (and, with the option, the clips) merged into ranges by begin; overlapping
// ranges join, touching ones stay apart.
std::map<int, int> CollectMufflingRanges(const MufflingElementMap& muffling,
                                         const AudioElementMap& clips, bool includeClips);

// The path with a leading root folder removed; other paths stay whole.
std::wstring StripRootDir(const std::wstring& path, const std::wstring& rootDir);

// ".mp4", or ".mov" for any other format index.
std::wstring ExportExtension(int formatIndex);

Json::Value BuildDubbingExportRequest(const DubbingVideoInfo& video, const AudioElementMap& clips,
                                      const MufflingElementMap& muffling,
                                      const DubbingExportChoices& choices);
