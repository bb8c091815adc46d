/*
 * Speaks a parsed script through espeak-ng and gathers the sound and the sentence times in one
 * outcome. Synthesize takes the gate, points the sink at the outcome's samples and lets a Recital
 * go through the pieces. The recital cuts text at sentence ends, splits it by script and picks a
 * voice for each run; the library hands the sound to OnSamples, which appends it to the same
 * buffer. Speech, pauses and inserted sounds share that buffer, so its length is the clock for
 * sentence times. The current voice, sink, deadline and late flag are shared state, to be used
 * only while a turn is held.
 */
#include "service/SpeechSynthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>

namespace standin {
namespace {

constexpr int kMaxSeconds = 30 * 60;
// Words per minute at the normal speed, and the gap between words (10 ms units) of Latin text.
constexpr int kChineseRate = espeakRATE_NORMAL;
constexpr int kLatinRate = 150;
constexpr int kLatinWordGap = 8;

// Neutral characters (digits, spaces, punctuation) take the script of the run around them; Drop
// characters are left out of what is spoken.
enum class Script { Neutral, Han, Latin, Drop };

Script Classify(char32_t c) {
  // Tested before the pictographs: the Han extensions from 0x20000 up also lie above 0x1F000 and
  // would be dropped there.
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FA1F)) {
    return Script::Han;
  }
  // 0xD7 and 0xF7 are the signs × and ÷, which sit among the accented letters.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
      (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)) {
    return Script::Latin;
  }
  // Pictographs and symbols the library would read out by name, or not at all.
  if (c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) || c == 0xFE0F ||
      c == 0x200D || (c >= 0xE000 && c <= 0xF8FF) || c < 0x20) {
    return Script::Drop;
  }
  return Script::Neutral;
}

bool EndsSentence(char32_t c, char32_t next) {
  switch (c) {
    case U'。':
    case U'！':
    case U'？':
    case U'；':
    case U'!':
    case U'?':
    case U';':
    case U'\n':
      return true;
    // A full stop counts only before white space or at the end of the text (next is 0), so "3.14"
    // stays in one sentence.
    case U'.':
      return next == 0 || next == U' ' || next == U'\n' || next == U'\t';
    default:
      return false;
  }
}

// Decodes one code point at `i`, moving past it; U+FFFD for a broken sequence.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  // Needs i < text.size(). The lead byte gives the number of bytes to follow: E4 BD A0 has two,
  // and 4, 0x3D and 0x20 join to 0x4F60.
  const unsigned char lead = static_cast<unsigned char>(text[i++]);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (lead >= 0x80 && lead < 0xC0) return 0xFFFD;
  char32_t c = extra == 3   ? lead & 0x07
               : extra == 2 ? lead & 0x0F
               : extra == 1 ? lead & 0x1F
                            : lead;
  for (; extra > 0; --extra) {
    // The byte that breaks the sequence is not consumed, so a valid character starting there is
    // still read.
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A run may start Neutral and take the first real script that joins it. It is speakable once it
// holds a letter, a Han character or an ASCII digit; punctuation alone is not sent to the library.
struct Run {
  Script script = Script::Neutral;
  std::string text;
  bool speakable = false;
};

// Appends one chunk of text (no sentence end inside) as runs of one script each; neutral
// characters stay with the run they are in.
void SplitByScript(const std::string& text, std::vector<Run>& runs) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = NextCodePoint(text, i);
    const Script script = Classify(c);
    if (script == Script::Drop) continue;
    // A new run starts only between two different real scripts: "我用Python 3写" becomes "我用",
    // "Python 3" and "写".
    if (runs.empty() || (script != Script::Neutral && runs.back().script != Script::Neutral &&
                         runs.back().script != script)) {
      runs.push_back(Run{script, {}, false});
    }
    Run& run = runs.back();
    // Leading neutral characters go with what follows, so "3个" is one Han run.
    if (run.script == Script::Neutral) run.script = script;
    AppendUtf8(run.text, c);
    run.speakable = run.speakable || script != Script::Neutral || (c >= '0' && c <= '9');
  }
}

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

}  // namespace

SpeechSynthesizer& SpeechSynthesizer::Instance() {
  static SpeechSynthesizer instance;
  return instance;
}

SpeechSynthesizer::SpeechSynthesizer() {
  // Synchronous output makes espeak_Synth return after the callback has had all the sound.
  // DONT_EXIT makes a failed start return an error instead of ending the process; the rate then
  // stays 0 and Available() is false.
  const int rate =
      espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (rate <= 0) return;
  espeak_SetSynthCallback([](short* samples, int count, espeak_EVENT* events) {
    return OnSamples(samples, count, events);
  });
  _sampleRate = rate;
}

// Called by the library during espeak_Synth with each block of sound; returning 1 tells it to
// stop, 0 to go on. It is a plain C callback, hence the way back through Instance().
int SpeechSynthesizer::OnSamples(short* samples, int count, void*) {
  SpeechSynthesizer& self = Instance();
  if (!self._sink) return 1;
  // Too much sound sets the same flag as a missed deadline, so both end in the time-out message.
  if (Clock::now() > self._deadline ||
      self._sink->size() > static_cast<std::size_t>(self._sampleRate) * kMaxSeconds) {
    self._late = true;
    return 1;
  }
  if (samples && count > 0) self._sink->insert(self._sink->end(), samples, samples + count);
  return 0;
}

// Skips the library call when the voice is already set. The cached name changes only on success.
bool SpeechSynthesizer::UseVoice(const std::string& name) {
  if (name == _currentVoice) return true;
  if (espeak_SetVoiceByName(name.c_str()) != EE_OK) return false;
  _currentVoice = name;
  return true;
}

bool SpeechSynthesizer::CanSpeak(const LocalVoice& voice) {
  if (!Available()) return false;
  // The voices are really loaded, which changes the library's state and so needs a turn. False can
  // also mean that no turn came within 30 seconds.
  EngineGate::Turn turn(_gate, Clock::now() + std::chrono::seconds(30));
  return turn.Held() && UseVoice(voice.engineName) && UseVoice(voice.otherName);
}

// The parameters stay set in the library, so all four are given for each run. A rate of 1.2 for
// Latin text gives 150 * 1.2 = 180 words per minute; normal volume is 100 and normal pitch 50.
bool SpeechSynthesizer::Speak(const std::string& text, const SpeechProsody& prosody, bool latin,
                              bool phonemes) {
  espeak_SetParameter(
      espeakRATE,
      std::clamp(static_cast<int>((latin ? kLatinRate : kChineseRate) * prosody.rate),
                 espeakRATE_MINIMUM, espeakRATE_MAXIMUM),
      0);
  espeak_SetParameter(espeakWORDGAP, latin ? kLatinWordGap : 0, 0);
  espeak_SetParameter(espeakVOLUME, std::clamp(static_cast<int>(100 * prosody.volume), 0, 200), 0);
  espeak_SetParameter(espeakPITCH, std::clamp(static_cast<int>(50 * prosody.pitch), 0, 100), 0);
  const espeak_ERROR result =
      espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                   espeakCHARS_UTF8 | (phonemes ? espeakPHONEMES : 0), nullptr, nullptr);
  // The late flag is checked as well, so speech cut short by the callback counts as failed
  // whatever the library returned.
  return result == EE_OK && !_late;
}

// One script read in the engine's turn: the samples so far, the sentence being said and where
// its sound began, and whether anything was said at all.
class SpeechSynthesizer::Recital {
 public:
  Recital(SpeechSynthesizer& engine, const LocalVoice& voice, SynthesisOutcome& outcome)
      : _engine(engine),
        _voice(voice),
        _outcome(outcome),
        _samples(outcome.samples),
        _sentenceStart(outcome.samples.size()) {}

  // Every piece in turn, the last sentence closed; false as soon as the library fails.
  bool ReadAll(const std::vector<SpeechPiece>& pieces, const SoundSource& sounds) {
    for (const SpeechPiece& piece : pieces) {
      if (!Read(piece, sounds)) return false;
    }
    // Records a last sentence that has no closing mark.
    CloseSentence();
    return true;
  }

  // Stays true across sentences, unlike _spokeInSentence, so a script of nothing but pauses,
  // sounds or punctuation can be told apart.
  bool Spoke() const { return _spoke; }

 private:
  bool Read(const SpeechPiece& piece, const SoundSource& sounds) {
    switch (piece.kind) {
      case SpeechPiece::Kind::Text:
        return piece.reading == NumberReading::Plain ? SpeakText(piece) : SpeakNumber(piece);
      case SpeechPiece::Kind::Pause:
        // A pause does not close the sentence: silence in its middle counts towards its time. 500
        // ms at 22050 Hz is 11025 zero samples.
        _samples.insert(_samples.end(),
                        static_cast<std::size_t>(piece.pauseMs) * _engine._sampleRate / 1000, 0);
        return true;
      case SpeechPiece::Kind::SentenceEnd:
        CloseSentence();
        return true;
      case SpeechPiece::Kind::Sound:
        // Without a sound source the piece is skipped and the reading goes on. The source is given
        // the engine's rate, so its samples can be appended as they are.
        if (sounds) {
          const auto sound = sounds(piece.text, _engine._sampleRate);
          _samples.insert(_samples.end(), sound.begin(), sound.end());
        }
        return true;
    }
    return true;
  }

  // The text said sentence by sentence, so that each sentence's time is known.
  bool SpeakText(const SpeechPiece& piece) {
    const std::string& text = piece.text;
    std::size_t i = 0;
    std::size_t chunkStart = 0;
    while (i < text.size()) {
      const char32_t c = NextCodePoint(text, i);
      std::size_t peek = i;
      // Looks ahead with an index of its own, so `i` still marks the end of the current character
      // and of the chunk.
      const char32_t next = i < text.size() ? NextCodePoint(text, peek) : 0;
      if (!EndsSentence(c, next)) continue;
      const bool said = SpeakChunk(text.substr(chunkStart, i - chunkStart), piece.prosody);
      CloseSentence();
      if (!said) return false;
      chunkStart = i;
    }
    // The rest is spoken but its sentence stays open, so the next piece can continue it, as when a
    // prosody element begins in mid-sentence.
    return chunkStart >= text.size() || SpeakChunk(text.substr(chunkStart), piece.prosody);
  }

  // A number marked with its reading is said in the voice's own language, in the words of that
  // reading; the sentence keeps the number as written.
  bool SpeakNumber(const SpeechPiece& piece) {
    const std::string words = SpokenNumber(piece.text, piece.reading, _voice.chinese);
    // No words for this reading: the text is spoken like any other chunk.
    if (words.empty()) return SpeakChunk(piece.text, piece.prosody);
    Write(piece.text);
    if (!_engine.UseVoice(_voice.engineName) ||
        !_engine.Speak(words, piece.prosody, !_voice.chinese, _voice.chinese)) {
      return false;
    }
    _spoke = _spokeInSentence = true;
    return true;
  }

  bool SpeakChunk(const std::string& chunk, const SpeechProsody& prosody) {
    // Must come before any sound is made, because it notes where the sentence begins. The sentence
    // keeps the whole chunk, including characters that are not spoken.
    Write(chunk);
    std::vector<Run> runs;
    SplitByScript(chunk, runs);
    for (const Run& run : runs) {
      if (!run.speakable) continue;
      // Digits and signs alone are read in the voice's own language.
      const bool latin =
          run.script == Script::Latin || (run.script == Script::Neutral && !_voice.chinese);
      // A Latin run under a Chinese voice, or a Han run under another voice, goes to the second
      // voice; "2024" alone stays with the voice's own.
      const bool own = _voice.chinese ? !latin : latin;
      if (!_engine.UseVoice(own ? _voice.engineName : _voice.otherName) ||
          !_engine.Speak(run.text, prosody, latin)) {
        return false;
      }
      _spoke = _spokeInSentence = true;
    }
    return true;
  }

  // The text as written joins the sentence, which begins with the sound that follows.
  void Write(const std::string& text) {
    if (_sentence.empty()) _sentenceStart = _samples.size();
    _sentence += text;
  }

  void CloseSentence() {
    const std::string text = Trimmed(_sentence);
    // Text of which nothing was spoken gets no entry, but is still cleared, so it does not leak
    // into the next sentence.
    if (_spokeInSentence && !text.empty()) {
      _outcome.sentences.push_back({text, MsAt(_sentenceStart), MsAt(_samples.size())});
    }
    _sentence.clear();
    _spokeInSentence = false;
    _sentenceStart = _samples.size();
  }

  int MsAt(std::size_t count) const {
    // Multiplied before dividing to keep the fraction: 33075 samples at 22050 Hz give 1500 ms.
    return static_cast<int>(count * 1000 / static_cast<std::size_t>(_engine._sampleRate));
  }

  SpeechSynthesizer& _engine;
  const LocalVoice& _voice;
  SynthesisOutcome& _outcome;
  std::vector<std::int16_t>& _samples;
  std::string _sentence;
  std::size_t _sentenceStart;
  bool _spoke = false;
  bool _spokeInSentence = false;
};

SynthesisOutcome SpeechSynthesizer::Synthesize(const SpeechScript& script, const LocalVoice& voice,
                                               Clock::time_point deadline,
                                               const SoundSource& sounds) {
  SynthesisOutcome outcome;
  if (!Available()) {
    outcome.error = "本地语音合成引擎不可用";
    return outcome;
  }
  // Held until the function returns, so the engine state set below belongs to this call alone.
  EngineGate::Turn turn(_gate, deadline);
  if (!turn.Held()) {
    outcome.error = "本地语音合成正忙，请稍后再试";
    return outcome;
  }
  outcome.sampleRate = _sampleRate;
  auto& samples = outcome.samples;
  // About a third of a second per character: one buffer from the start instead of copies
  // of a growing one.
  samples.reserve(std::min<std::size_t>(SpokenLength(script) * _sampleRate / 3,
                                        static_cast<std::size_t>(_sampleRate) * kMaxSeconds));
  // The leading silence is in the buffer before any speech, so sentence times count from the start
  // of the whole audio.
  samples.assign(static_cast<std::size_t>(script.leadingMs) * _sampleRate / 1000, 0);
  _sink = &samples;
  _deadline = deadline;
  _late = false;
  Recital recital(*this, voice, outcome);
  const bool failed = !recital.ReadAll(script.pieces, sounds);
  // The sink points into a local outcome, so it is cleared before any of the returns below.
  _sink = nullptr;
  // Asked before `failed`, since running late also makes the reading fail and would otherwise get
  // the general message.
  if (_late) {
    outcome.error = "合成超时：文本太长，本地语音合成无法在限定时间内完成";
    return outcome;
  }
  if (failed) {
    outcome.error = "本地语音合成失败";
    return outcome;
  }
  if (!recital.Spoke()) {
    outcome.error = "文本中没有可以朗读的文字";
    return outcome;
  }
  // Added once the last sentence is closed, so the trailing silence lies in no sentence's time.
  samples.insert(samples.end(), static_cast<std::size_t>(script.trailingMs) * _sampleRate / 1000,
                 0);
  outcome.ok = true;
  return outcome;
}

}  // namespace standin
