#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "service/EngineGate.h"
#include "service/FfmpegTool.h"

typedef struct ps_decoder_s ps_decoder_t;

// English speech to text by the pocketsphinx library with its US English model, one sentence
// per stretch of speech between pauses, answered in the flash recogniser's reply format. A few
// decoders work side by side (each set up on first need); further recordings wait in line for
// one. What cannot be answered within the client's wait is refused at once, with the reason.
namespace standin {

inline constexpr int kRecognizerOk = 20000000;
inline constexpr int kRecognizerBadRequest = 40000003;
inline constexpr int kRecognizerBusy = 40000005;
inline constexpr int kRecognizerTimeout = 40000004;
inline constexpr char kTimeoutMessage[] = "TIMEOUT: 本地服务没能在时限内识别完这段语音";
inline constexpr char kUnavailableMessage[] = "UNAVAILABLE: 本地服务的英语语音识别不可用";

struct RecognizedSentence {
  std::string text;
  int beginMs = 0;
  int endMs = 0;
};

class SpeechTranscriber {
 public:
  using Clock = std::chrono::steady_clock;
  // What the time is: the steady clock, or a test's own clock that moves as the test says.
  using Now = std::function<Clock::time_point()>;
  static constexpr int kSampleRate = 16000;
  // The longest recording taken: the client waits 30 s for a recording of up to 14 minutes,
  // and the decoder hears two minutes well within that on an ordinary machine.
  static constexpr int kMaxSeconds = 120;

  // `work`: the processor time the calling thread got. Too long is judged by the pace of a
  // decoder's work, not by the clock: other programs and the decoders beside it slow it on the
  // clock, and a recording is too long only when it could not be finished in time even with a
  // processor of its own.
  explicit SpeechTranscriber(FfmpegTool ffmpeg, int maxSeconds = kMaxSeconds,
                             int decoders = DefaultDecoders(), Now now = Clock::now,
                             Now work = ThreadWork);
  ~SpeechTranscriber();

  // Half the processors, at least two and at most four: each decoder holds about 40 MB.
  static int DefaultDecoders();
  // The processor time of the calling thread, as a time point of the clock.
  static Clock::time_point ThreadWork();

  bool Available() const { return !_decoders.empty() && _decoders.front() != nullptr; }
  struct Decoding {
    bool finished = false;
    // The samples the decoder heard before it finished or stopped.
    std::size_t heard = 0;
    // When it stopped because its pace showed on the way that it would not finish by the
    // deadline even with a processor of its own: the seconds of speech it heard per second of
    // its work. 0 otherwise.
    double pace = 0;
  };
  // Sentences of 16 kHz mono samples by the decoder; unfinished when the deadline came first,
  // or when its pace showed it would.
  Decoding Transcribe(const std::vector<std::int16_t>& samples, Clock::time_point deadline,
                      std::vector<RecognizedSentence>& sentences, int decoder);
  // The recogniser's whole answer to audio in any format ffmpeg reads, by the deadline.
  Json::Value Answer(const std::string& audio, Clock::time_point deadline);

 private:
  ps_decoder_t* MakeDecoder() const;

  FfmpegTool _ffmpeg;
  int _maxSeconds;
  Now _now;
  Now _work;
  EngineGate _gate;
  // One per worker of the gate; only the worker holding its turn touches its decoder.
  std::vector<ps_decoder_t*> _decoders;
  std::mutex _speedLock;
  // Seconds of speech a decoder heard per second of its work, lately; 0 before the first.
  double _speed = 0;
  // When that pace was seen: an old one says nothing of the machine now.
  Clock::time_point _speedSeen;
};

// The recogniser's refusal with its status and message.
Json::Value RecognizerFailure(int status, const std::string& message);
// The recogniser's successful answer: the sentences heard in audio of that length.
Json::Value RecognizerAnswer(std::int64_t durationMs,
                             const std::vector<RecognizedSentence>& sentences);

// A decoder's word as the text shows it: "read(2)" -> "read"; empty for fillers and silences.
std::string SpokenWord(const std::string& word);

}  // namespace standin
