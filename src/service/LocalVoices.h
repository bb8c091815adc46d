#pragma once

#include <string>
#include <vector>

// The voices the local service offers: each one a voice of the local synthesis engine, in the
// family (catalogue type) whose dialect the client sends it in.
namespace standin {

struct LocalVoice {
  std::string id;
  std::string code;  // the service's name of the voice, sent back as "voice" / <voice name>
  std::string title;
  std::string describe;
  int family = 0;          // 1: SSML synthesis; 0: the asynchronous synthesis
  std::string engineName;  // the engine's voice (and variant) for text in the voice's own script
  std::string otherName;   // the engine's voice for text in the other script
  bool chinese = false;    // the voice's own language is Mandarin
};

// The engine's voice the Chinese voices speak Latin text with. Its formant variant and a short
// gap between words make speech the recogniser takes back word for word.
inline constexpr char kLocalEnglishEngineVoice[] = "en-us+klatt";
inline constexpr char kLocalChineseEngineVoice[] = "cmn";

const std::vector<LocalVoice>& LocalVoices();
// Null for a code no local voice has.
const LocalVoice* FindLocalVoice(const std::string& code);

}  // namespace standin
