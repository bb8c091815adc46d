#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

// The records of the time axis's elements, shared with the dubbing page by pointer: a record the
// page still holds outlives its element. Times are milliseconds on the video's time line.

enum TimeAxisElementKind { kAudioElement = 0, kMufflingElement = 1, kSubtitleElement = 2 };

struct AudioElementData {
  int _kind = kAudioElement;
  std::wstring _text;
  int _begin = 0;
  int _end = 0;
  int _source = 0;  // 0 an audio file, 1 a text-to-speech clip
  std::wstring _filePath;
  int _channels = 1;
  std::string _clipJson;
  bool _hasSentences = false;
  std::vector<std::string> _subtitleIds;
  std::string _sentencesText;
  int _volume = 100;
};

struct SubTitleElementData {
  int _kind = kSubtitleElement;
  std::wstring _text;
  int _begin = 0;
  int _end = 0;
  std::string _audioId;
  int _offsetBegin = 0;  // relative to the clip's begin, or absolute without a clip
  int _offsetEnd = 0;
};

struct MufflingElementData {
  int _kind = kMufflingElement;
  std::wstring _text;
  int _begin = 0;
  int _end = 0;
};

// Ordered by id text: the export and the subtitle file list elements in this order.
using AudioElementMap = std::map<std::string, std::shared_ptr<AudioElementData>>;
using SubtitleElementMap = std::map<std::string, std::shared_ptr<SubTitleElementData>>;
using MufflingElementMap = std::map<std::string, std::shared_ptr<MufflingElementData>>;
