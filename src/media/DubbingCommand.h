#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The dubbing editor's export project as the export reads it from the job's parameters.
struct DubbingClip {
  std::wstring path;  // relative paths are inside the project's root folder
  int32_t begin = 0;  // ms on the time axis
  int channels = 1;
  int volume = 100;  // percent
};

struct DubbingRange {
  int64_t begin = 0;  // ms
  int64_t end = 0;
};

struct DubbingProject {
  int64_t fileDuration = 0;  // ms
  std::wstring videoPath;
  bool haveAudio = false;
  int videoVolume = 100;
  std::string videoFormat;
  std::wstring videoBitrate;
  std::vector<DubbingRange> muffling;
  std::vector<DubbingClip> clips;
  std::wstring output;
  std::wstring rootDir;
  std::wstring subtitleFile;  // relative to rootDir unless absolute
  std::wstring fontsDir;      // extra fonts for the subtitles, for this run only
  std::wstring size;          // "WxH"
  std::wstring musicPath;
  int musicVolume = 10;  // percent
  int musicDelay = 0;    // seconds
  bool addWatermark = false;
  bool hasWatermark = false;
  std::wstring watermarkPath;
  int watermarkX = 0;
  int watermarkY = 0;
};

// Reads the parameters; the failure text for what the export cannot start without, empty when
// it may run. Does not look at the disk.
std::string ReadDubbingProject(const Json::Value& params, DubbingProject& project);

// The hardware codecs chosen for the run; empty names for software.
struct DubbingCodecs {
  std::wstring decoder;
  std::wstring encoder;
};

// What the command needs from the disk; tests hand in their own.
struct DubbingEnv {
  std::function<bool(const std::wstring& path)> fileExists;
  // A file's audio channels; 0 when unknown.
  std::function<int(const std::wstring& path)> audioChannels;
};

struct DubbingCommand {
  std::vector<std::wstring> args;     // for RunFFmpeg: starts with "-y", ends with the output
  std::wstring graph;                 // the -filter_complex text, empty when none
  std::vector<std::wstring> skipped;  // what was left out, for the log
};

// One FFmpeg run: the source video (input 0), the looped music, the watermark image and the
// spoken clips, mixed and filtered in one graph, written to outputArg.
DubbingCommand BuildDubbingCommand(const DubbingProject& project, const DubbingCodecs& codecs,
                                   const std::wstring& outputArg, const DubbingEnv& env);

// The path as the export hands it to FFmpeg: a relative one is inside the root folder.
std::wstring ResolveDubbingPath(const DubbingProject& project, const std::wstring& path);

// Text for an ASS dialogue line that shows as typed: braces would open override blocks and a
// backslash would start "\N", "\h" or an override, so they are escaped; line breaks become
// "\N".
std::wstring EscapeAssText(const std::wstring& text);
