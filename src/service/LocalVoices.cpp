/*
 * Holds the fixed table of voices, built on the first call and kept until the program ends, so the
 * pointers FindLocalVoice gives out stay valid.
 */
#include "service/LocalVoices.h"

namespace standin {

const std::vector<LocalVoice>& LocalVoices() {
  // Each row follows the member order of LocalVoice, so a field added there must be added here in
  // the same place.
  static const std::vector<LocalVoice> voices = {
      {"local-cmn-m", "local-cmn-m", "晓明（本地）", "普通话男声", 1, kLocalChineseEngineVoice,
       kLocalEnglishEngineVoice, true},
      {"local-cmn-f", "local-cmn-f", "晓雅（本地）", "普通话女声", 0, "cmn+f2",
       kLocalEnglishEngineVoice, true},
      {"local-en-us-m", "local-en-us-m", "Mark (local)", "美式英语男声", 1,
       kLocalEnglishEngineVoice, kLocalChineseEngineVoice, false},
      {"local-en-us-f", "local-en-us-f", "Anna (local)", "美式英语女声", 0, "en-us+klatt4",
       kLocalChineseEngineVoice, false},
      {"local-en-gb-m", "local-en-gb-m", "Oliver (local)", "英式英语男声", 0, "en+klatt",
       kLocalChineseEngineVoice, false},
  };
  return voices;
}

const LocalVoice* FindLocalVoice(const std::string& code) {
  for (const auto& voice : LocalVoices()) {
    if (voice.code == code) return &voice;
  }
  return nullptr;
}

}  // namespace standin
