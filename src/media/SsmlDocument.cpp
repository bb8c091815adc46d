/*
 * Turns a job's parameters into the one-line SSML string that the speech service is sent.
 * ReadSsmlRequest fills a plain SsmlRequest, which the caller may still change, for instance its
 * background address, before BuildSsmlDocument writes it out from the outer element inwards.
 * Nothing here checks the result: a body with broken markup shows only when the finished document
 * is tested.
 */
#include "media/SsmlDocument.h"

#include "base/JsonHelper.h"
#include "media/SsmlText.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char kSpeakOpen[] =
    "<speak version='1.0' xml:lang='zh-CN' xmlns='http://www.w3.org/2001/10/synthesis' "
    "xmlns:mstts='https://www.w3.org/2001/mstts'>";
constexpr int kMaxSilenceSeconds = 5;

std::string Attribute(const std::string& value) { return XmlEscapeAttribute(value); }

}  // namespace

// A missing number reads as 0, which is below neutral for the sound settings: volume 0 comes out
// as "-100.00%", rate 0 as "-50.00%".
SsmlRequest ReadSsmlRequest(const Json::Value& params) {
  SsmlRequest request;
  request.body = UnifyLineEnds(JsonGetString(params, "input", "")) +
                 XmlEscapeText(JsonGetString(params, "textWaterMark", ""));
  request.voice = JsonGetString(params, "voice", "");
  request.style = JsonGetString(params, "voicestyle", "");
  request.styleDegree = JsonGetString(params, "voicestyledegree", "");
  request.role = JsonGetString(params, "voicerole", "");
  request.backgroundUrl = JsonGetString(params, "bg_music", "");
  request.volume = JsonGetInt(params, "volume", 0);
  request.speechRate = JsonGetInt(params, "speech_rate", 0);
  request.pitchRate = JsonGetInt(params, "pitch_rate", 0);
  request.backgroundVolume = JsonGetInt(params, "bg_music_voice", 0);
  request.textDelay = JsonGetInt(params, "text_delay", 0);
  request.backgroundDelay = JsonGetInt(params, "bg_delay", 0);
  return request;
}

// The two sides have their own step sizes. With the volume's 5, 10, 20, a value of 7 gives 10 × 2,
// "+20.00%", and 2 gives 20 × 3, "-60.00%".
std::string ProsodyPercent(int value, int neutral, int up, int down) {
  const long long number = value >= neutral ? static_cast<long long>(up) * (value - neutral)
                                            : static_cast<long long>(down) * (neutral - value);
  return std::string(value >= neutral ? "+" : "-") + std::to_string(number) + ".00%";
}

std::string BuildSsmlDocument(const SsmlRequest& request) {
  std::string ssml = kSpeakOpen;
  if (!request.backgroundUrl.empty()) {
    char volume[32];
    // The setting counts tenths, so 15 is written as "1.5".
    std::snprintf(volume, sizeof volume, "%.1f", request.backgroundVolume / 10.0);
    ssml += "<mstts:backgroundaudio src='" + Attribute(request.backgroundUrl) + "' volume='" +
            volume + "'/>";
  }
  ssml += "<voice name='" + Attribute(request.voice) + "'>";
  // Zero or less writes no element; a delay of 8 is cut to "5s".
  if (request.textDelay > 0) {
    ssml += "<mstts:silence  type='Leading-exact' value='" +
            std::to_string(std::min(request.textDelay, kMaxSilenceSeconds)) + "s'/>";
  }
  if (request.backgroundDelay > 0) {
    ssml += "<mstts:silence  type='Tailing-exact' value='" +
            std::to_string(std::min(request.backgroundDelay, kMaxSilenceSeconds)) + "s'/>";
  }
  ssml += "<prosody volume='" + ProsodyPercent(request.volume, 5, 10, 20) + "' rate='" +
          ProsodyPercent(request.speechRate, 10, 10, 5) + "' pitch='" +
          ProsodyPercent(request.pitchRate, 5, 10, 10) + "'>";
  // A style degree alone opens no express-as element and is dropped. The same flag decides the
  // closing tag below, so the two stay paired.
  const bool express = !request.style.empty() || !request.role.empty();
  if (express) {
    ssml += "<mstts:express-as ";
    if (!request.style.empty()) ssml += "style='" + Attribute(request.style) + "' ";
    if (!request.styleDegree.empty()) {
      ssml += "styledegree='" + Attribute(request.styleDegree) + "' ";
    }
    if (!request.role.empty()) ssml += "role='" + Attribute(request.role) + "' ";
    ssml += ">";
  }
  ssml += request.body;
  if (express) ssml += "</mstts:express-as>";
  ssml += "</prosody></voice></speak>";
  return ssml;
}
