#pragma once

#include <json/value.h>

#include <string>

// The SSML document of the voices whose family is 1, as the speech service reads it: voice,
// prosody from the editor's sound settings, an optional speaking style and role, silences
// before and after the voice and background audio, all in one line.
struct SsmlRequest {
  std::string body;  // the editor's SSML body, already escaped, line ends unified
  std::string voice;
  std::string style;
  std::string styleDegree;
  std::string role;
  std::string backgroundUrl;  // empty: no background audio
  int volume = 0;             // 5 is neutral
  int speechRate = 0;         // 10 is neutral
  int pitchRate = 0;          // 5 is neutral
  int backgroundVolume = 0;   // tenths
  int textDelay = 0;          // seconds of silence before the voice
  int backgroundDelay = 0;    // seconds of silence after it
};

// The job's parameters as the request; the body is "input" with unified line ends followed by
// "textWaterMark", which is plain text and is escaped here. backgroundUrl is "bg_music".
SsmlRequest ReadSsmlRequest(const Json::Value& params);

// "+0.00%" at the neutral value, "+N.00%" above it with N = up × (value − neutral), "-N.00%"
// below it with N = down × (neutral − value). Not clamped.
std::string ProsodyPercent(int value, int neutral, int up, int down);

// Every value that lands in an attribute is escaped for it; the body goes in unchanged.
std::string BuildSsmlDocument(const SsmlRequest& request);
