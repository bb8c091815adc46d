#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "standin/EngineGate.h"
#include "standin/FfmpegTool.h"

typedef struct ps_decoder_s ps_decoder_t;

// English speech to text by the pocketsphinx library with its US English model, one sentence
// per stretch of speech between pauses, answered in the flash recogniser's reply format. The
// decoder is set up once and works on one recording at a time; the others wait, bounded.
namespace standin {

inline constexpr int kRecognizerOk = 20000000;
inline constexpr int kRecognizerBadRequest = 40000003;
inline constexpr int kRecognizerBusy = 40000005;
inline constexpr int kRecognizerTimeout = 40000004;

struct RecognizedSentence {
  std::string text;
  int beginMs = 0;
  int endMs = 0;
};

class SpeechTranscriber {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kSampleRate = 16000;

  explicit SpeechTranscriber(FfmpegTool ffmpeg, int maxSeconds = 600);
  ~SpeechTranscriber();

  bool Available() const { return _decoder != nullptr; }
  // Sentences of 16 kHz mono samples; false when the deadline came first.
  bool Transcribe(const std::vector<std::int16_t>& samples, Clock::time_point deadline,
                  std::vector<RecognizedSentence>& sentences);
  // The recogniser's whole answer to audio in any format ffmpeg reads.
  Json::Value Answer(const std::string& audio, Clock::time_point deadline);

 private:
  FfmpegTool _ffmpeg;
  int _maxSeconds;
  EngineGate _gate;
  ps_decoder_t* _decoder = nullptr;
};

// The recogniser's successful answer: the sentences heard in audio of that length.
Json::Value RecognizerAnswer(std::int64_t durationMs,
                             const std::vector<RecognizedSentence>& sentences);

// A decoder's word as the text shows it: "read(2)" -> "read"; empty for fillers and silences.
std::string SpokenWord(const std::string& word);

}  // namespace standin
