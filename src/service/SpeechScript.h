#pragma once

#include <map>
#include <string>
#include <vector>

#include "service/NumberReading.h"

// What a synthesis request asks to be spoken, whichever dialect it came in: runs of text with
// their loudness, speed and pitch, pauses, sentence ends, and the silences and background
// music around the voice.
namespace standin {

struct SpeechProsody {
  double rate = 1.0;    // 1: the voice's normal speed
  double volume = 1.0;  // 1: the voice's normal loudness
  double pitch = 1.0;   // 1: the voice's normal pitch
};

struct SpeechPiece {
  enum class Kind { Text, Pause, SentenceEnd, Sound };
  Kind kind = Kind::Text;
  std::string text;  // Text: UTF-8; Sound: the address of the sound
  int pauseMs = 0;
  SpeechProsody prosody;
  // Text: a number marked to be read so (say-as); the text is then the number as written.
  NumberReading reading = NumberReading::Plain;
};

struct SpeechScript {
  std::string voice;  // the service's voice code
  std::vector<SpeechPiece> pieces;
  int leadingMs = 0;   // silence before the voice
  int trailingMs = 0;  // silence after it (the background goes on under it)
  std::string backgroundUrl;
  double backgroundVolume = 1.0;
};

// An SSML document as the SSML synthesis service takes it. False (with the reason) when it is
// no SSML document; elements it does not know are read for their text.
bool ParseSsmlScript(const std::string& ssml, SpeechScript& script, std::string& error);

// The fields of an asynchronous synthesis request ("text" holds the body of a speak element).
bool ParseFieldScript(const std::map<std::string, std::string>& fields, SpeechScript& script,
                      std::string& error);

// "+10.00%" -> 1.1, "-50%" -> 0.5, keywords ("slow", "x-loud") by the SSML scale; the fallback
// for anything else.
double ParseProsodyValue(const std::string& value, double fallback, bool isVolume);
// "500ms", "2s", "1.5s" -> milliseconds; -1 for anything else.
int ParseTimeMs(const std::string& value);

// The code points of spoken text in the whole script.
std::size_t SpokenLength(const SpeechScript& script);

}  // namespace standin
