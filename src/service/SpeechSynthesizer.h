#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "service/EngineGate.h"
#include "service/LocalVoices.h"
#include "service/SpeechScript.h"

// Speech by the espeak-ng library: Chinese text in the Mandarin voice, Latin text in an English
// voice, mixed text split by script, sentence by sentence so each sentence's time is known. The
// library keeps one global state, so one synthesis runs at a time; the others wait, bounded.
namespace standin {

struct SentenceTime {
  std::string text;
  int beginMs = 0;
  int endMs = 0;
};

struct SynthesisOutcome {
  bool ok = false;
  std::string error;  // a plain message when not ok
  std::vector<std::int16_t> samples;
  int sampleRate = 0;
  std::vector<SentenceTime> sentences;
};

class SpeechSynthesizer {
 public:
  using Clock = std::chrono::steady_clock;
  // Mono samples at `rate` of the sound at the address; empty when there is none.
  using SoundSource = std::function<std::vector<std::int16_t>(const std::string& url, int rate)>;

  static SpeechSynthesizer& Instance();

  bool Available() const { return _sampleRate > 0; }
  int SampleRate() const { return _sampleRate; }
  // Whether the library has the voices the local voice needs.
  bool CanSpeak(const LocalVoice& voice);

  // The script's speech (silences, pauses and inserted sounds included), given up at the
  // deadline.
  SynthesisOutcome Synthesize(const SpeechScript& script, const LocalVoice& voice,
                              Clock::time_point deadline, const SoundSource& sounds = {});

 private:
  class Recital;

  SpeechSynthesizer();
  static int OnSamples(short* samples, int count, void* events);
  bool UseVoice(const std::string& name);
  // `phonemes`: text within [[ ]] is the library's phoneme notation.
  bool Speak(const std::string& text, const SpeechProsody& prosody, bool latin,
             bool phonemes = false);

  EngineGate _gate;
  int _sampleRate = 0;
  std::string _currentVoice;
  // Filled by the library's callback during one Speak.
  std::vector<std::int16_t>* _sink = nullptr;
  Clock::time_point _deadline;
  bool _late = false;
};

}  // namespace standin
