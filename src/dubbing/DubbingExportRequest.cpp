/*
 * Builds the JSON request of a dubbing export from plain data, without keeping any state. The
 * target size is chosen first because the bitrate is scaled to it; then follow the video, the
 * clips, the muted ranges, the subtitle file and the music, and optional parts without content
 * leave no key behind. Clip and subtitle paths are shortened by the same root that is sent as
 * "rootdir", while the video, music and output paths go out whole.
 */
#include "dubbing/DubbingExportRequest.h"

#include <algorithm>

#include "base/Encoding.h"

VideoTargetSize ChooseTargetSize(int index, int width, int height) {
  static const int kSizes[][2] = {
      {720, 480}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  VideoTargetSize target{width, height, {}};
  // Keeps the table access below in range, as index 1 is its first row; the empty text then tells
  // the caller that the size is unchanged.
  if (index < 1 || index > 5 || width <= 0 || height <= 0) return target;
  // Only the orientation comes from the source, not its proportions: index 2 gives 1280x720 for a
  // source of 1920x800 and 720x1280 for one of 1080x1920.
  const bool landscape = width > height;
  const int longSide = kSizes[index - 1][0];
  const int shortSide = kSizes[index - 1][1];
  target.width = landscape ? longSide : shortSide;
  target.height = landscape ? shortSide : longSide;
  target.text = std::to_string(target.width) + "x" + std::to_string(target.height);
  return target;
}

int64_t ScaleVideoBitrate(int64_t sourceRate, int sourceWidth, int sourceHeight, int targetWidth,
                          int targetHeight) {
  const int64_t sourceArea = int64_t{sourceWidth} * sourceHeight;
  if (sourceArea <= 0) return sourceRate;
  // Multiplying before dividing keeps the ratio from being cut to 0 when scaling down, and the
  // 64-bit rate makes the whole product 64-bit. 8000000 at 1920x1080 becomes 3555555 at 1280x720.
  return sourceRate * targetWidth * targetHeight / sourceArea;
}

std::map<int, int> CollectMufflingRanges(const MufflingElementMap& muffling,
                                         const AudioElementMap& clips, bool includeClips) {
  std::map<int, int> table;
  const auto enter = [&table](int begin, int end) {
    // The begin is the key, so two segments that start together share one entry, and the longer
    // one decides its end.
    auto [it, added] = table.emplace(begin, end);
    if (!added) it->second = std::max(it->second, end);
  };
  for (const auto& [id, m] : muffling)
    if (m) enter(m->_begin, m->_end);
  if (includeClips)
    for (const auto& [id, c] : clips)
      if (c) enter(c->_begin, c->_end);
  if (table.size() < 2) return table;
  // The map is sorted by begin, so one pass that compares each range with the one before it finds
  // every overlap. 0-1000, 500-2000 and 2000-3000 become 0-2000 and 2000-3000.
  auto current = table.begin();
  for (auto next = std::next(current); next != table.end();) {
    if (next->first < current->second) {
      // The next range may lie wholly inside the current one, so the larger end is kept: 0-1000
      // with 200-300 stays 0-1000.
      current->second = std::max(current->second, next->second);
      next = table.erase(next);
    } else {
      current = next++;
    }
  }
  return table;
}

// The match is case-sensitive, and a path equal to the root stays whole. The separator goes only
// when rootDir ends with it; otherwise the rest begins with one.
std::wstring StripRootDir(const std::wstring& path, const std::wstring& rootDir) {
  // Only a leading root counts: the same text deeper in another path is part of its name.
  if (!rootDir.empty() && path.size() > rootDir.size() &&
      path.compare(0, rootDir.size(), rootDir) == 0)
    return path.substr(rootDir.size());
  return path;
}

std::wstring ExportExtension(int formatIndex) { return formatIndex == 0 ? L".mp4" : L".mov"; }

Json::Value BuildDubbingExportRequest(const DubbingVideoInfo& video, const AudioElementMap& clips,
                                      const MufflingElementMap& muffling,
                                      const DubbingExportChoices& choices) {
  Json::Value request(Json::objectValue);
  // int64_t may be a type that matches no Json::Value constructor exactly; the cast selects the
  // 64-bit one.
  request["fileduration"] = Json::Int64(video.durationMs);
  const VideoTargetSize target = ChooseTargetSize(choices.sizeIndex, video.width, video.height);
  // Without this key the target still holds the source's width and height, so the rate computed
  // next equals the source's.
  if (!target.text.empty()) request["size"] = target.text;
  const int64_t rate =
      ScaleVideoBitrate(video.videoBitrate, video.width, video.height, target.width, target.height);

  Json::Value videoObject(Json::objectValue);
  videoObject["haveaudio"] = !video.audioFormat.empty();
  videoObject["videopath"] = WideToUtf8(video.path);
  videoObject["vol"] = choices.videoVolume;
  videoObject["videoformat"] = video.videoFormat;
  videoObject["vbitrate"] = std::to_string(rate);
  request["rootdir"] = WideToUtf8(choices.rootDir);

  Json::Value input(Json::objectValue);
  input["video"] = videoObject;
  if (!clips.empty()) {
    Json::Value audio(Json::arrayValue);
    for (const auto& [id, clip] : clips) {
      if (!clip) continue;
      Json::Value item(Json::objectValue);
      item["audiopath"] = WideToUtf8(StripRootDir(clip->_filePath, choices.rootDir));
      item["begin"] = clip->_begin;
      // The export's delay filter needs a channel count; a synthesis result may report none.
      item["channel"] = clip->_channels > 0 ? clip->_channels : 1;
      item["vol"] = clip->_volume;
      audio.append(item);
    }
    input["audio"] = audio;
  }
  // Takes all clips, not just those listed above, since only their times matter here; with the
  // option off they add nothing.
  const std::map<int, int> ranges = CollectMufflingRanges(muffling, clips, choices.mutedUnderClips);
  if (!ranges.empty()) {
    Json::Value list(Json::arrayValue);
    for (const auto& [begin, end] : ranges) {
      Json::Value range(Json::objectValue);
      range["begin"] = begin;
      range["end"] = end;
      list.append(range);
    }
    input["muffling"] = list;
  }
  request["input"] = input;

  if (!choices.subtitleFile.empty())
    request["subtitlefile"] = WideToUtf8(StripRootDir(choices.subtitleFile, choices.rootDir));
  if (!choices.musicPath.empty()) {
    request["bg_music_file_path"] = WideToUtf8(choices.musicPath);
    request["bg_music_voice"] = choices.musicVolume;
    request["bgm_play_delay"] = WideToUtf8(choices.musicDelayText);
  }
  const std::wstring extension = ExportExtension(choices.formatIndex);
  request["outputformat"] = WideToUtf8(extension);
  request["output"] = WideToUtf8(choices.output);
  return request;
}
