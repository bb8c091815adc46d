#pragma once

#include <json/value.h>

#include <string>

// The clip JSON of the dubbing pop-up: the members it reads at start and the members it writes
// after a conversion; every other member passes through unchanged.

// What the pop-up takes from a clip when it opens.
struct ClipJsonStart {
  std::wstring text;  // only from a clip the opener handed in
  bool hasVolume = false;
  bool hasSpeed = false;
  bool hasPitch = false;
  std::wstring volume;
  std::wstring speed;
  std::wstring pitch;
  std::string anchorId;
};
ClipJsonStart ReadClipJsonStart(const Json::Value& clip, bool givenByOpener);

// The clip a new clip starts from: the last conversion's voice and its three values only, so
// what the dubbing page stored in that clip (its place, its id) is not copied into a new one.
Json::Value CleanedLastClip(const std::string& lastJsonText);

// The process-wide clip of the last successful conversion (empty at start).
std::string& LastTextToAudioJson();
