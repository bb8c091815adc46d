/*
 * Reads a dubbing clip's JSON into the values the pop-up opens with, and cuts the last
 * conversion's JSON down to the voice settings a new clip inherits. Input that does not parse or
 * is not an object gives defaults or an empty object.
 */
#include "tts/ClipJson.h"

#include "base/Encoding.h"
#include "base/JsonHelper.h"

ClipJsonStart ReadClipJsonStart(const Json::Value& clip, bool givenByOpener) {
  ClipJsonStart start;
  if (!clip.isObject()) return start;
  if (givenByOpener) start.text = Utf8ToWide(JsonGetString(clip, "text", ""));
  // The flag tells a stored "5" from an absent member, which leaves the value empty.
  const auto read = [&](const char* key, const char* fallback, bool& has, std::wstring& value) {
    if (!clip.isMember(key)) return;
    has = true;
    value = Utf8ToWide(JsonGetString(clip, key, fallback));
  };
  read("volume", "5", start.hasVolume, start.volume);
  read("speech_rate", "10", start.hasSpeed, start.speed);
  read("pitch_rate", "5", start.hasPitch, start.pitch);
  start.anchorId = JsonGetString(clip, "anchorId", "");
  return start;
}

Json::Value CleanedLastClip(const std::string& lastJsonText) {
  Json::Value last;
  Json::Value clip(Json::objectValue);
  if (!ParseJson(lastJsonText, last) || !last.isObject()) return clip;
  for (const char* key : {"anchorId", "volume", "speech_rate", "pitch_rate"}) {
    if (last.isMember(key)) clip[key] = last[key];
  }
  return clip;
}

std::string& LastTextToAudioJson() {
  static std::string last;
  return last;
}
