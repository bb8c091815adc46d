#include "service/SpeechTranscriber.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "net/LocalServiceBound.h"
#include "service/SpeechAudio.h"

namespace standin {
namespace {

constexpr std::size_t kChunk = 2048;
// The speech a decoder hears before its pace is judged: enough that the pace is its own.
constexpr std::size_t kPaceSamples = 2 * SpeechTranscriber::kSampleRate;
// How long a pace refuses recordings in advance: as long as a client waits for one answer.
// Refused recordings are never decoded, so no newer pace would ever replace it; after this a
// recording is tried again and its own pace judges it.
constexpr std::chrono::seconds kPaceKept{kRecognizerWaitSeconds};

// The speech library keeps process-wide state its set-up changes, so decoders of any
// recogniser in the process are made and freed one at a time.
std::mutex& DecoderSetUpLock() {
  static std::mutex lock;
  return lock;
}

// The library writes its log to the standard error unless told otherwise. It is told once,
// before the first decoder, and never again: a decoder given a log file swaps and closes the
// stream every other thread writes to.
void SilenceLibraryLog() {
  static std::once_flag silenced;
  std::call_once(silenced, [] { err_set_logfp(nullptr); });
}

// Whether the recordings before it took the time a recording ran out of: it waited in line for
// a decoder, and at the pace it then got on the clock it would have been done had it started
// when it came. A decoder is slowed by other programs too, and by the recordings decoded beside
// it; neither is a line the service could have spared it, so that is a time-out. With nothing
// heard there is no pace: the line took the time when it took more than the decoder had.
bool LineTookTheTime(SpeechTranscriber::Clock::time_point asked,
                     SpeechTranscriber::Clock::time_point began,
                     SpeechTranscriber::Clock::time_point stopped, std::size_t heard,
                     std::size_t samples, SpeechTranscriber::Clock::time_point deadline) {
  const auto waited = began - asked;
  const auto decoding = stopped - began;
  if (heard == 0) return waited > decoding;
  const auto alone = std::chrono::duration_cast<SpeechTranscriber::Clock::duration>(
      std::chrono::duration<double>(decoding) * (static_cast<double>(samples) / heard));
  return asked + alone <= deadline;
}

std::string NextTaskId() {
  static std::atomic<int> serial{0};
  return "local-flash-" + std::to_string(++serial);
}

}  // namespace

std::string SpokenWord(const std::string& word) {
  if (word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '(' || word == "<sil>") {
    return {};
  }
  const auto alternative = word.find('(');
  return alternative == std::string::npos ? word : word.substr(0, alternative);
}

SpeechTranscriber::SpeechTranscriber(FfmpegTool ffmpeg, int maxSeconds, int decoders, Now now,
                                     Now work)
    : _ffmpeg(std::move(ffmpeg)),
      _maxSeconds(maxSeconds),
      _now(std::move(now)),
      _work(std::move(work)),
      _gate(decoders) {
  _decoders.assign(static_cast<std::size_t>(_gate.Workers()), nullptr);
  _decoders.front() = MakeDecoder();
}

SpeechTranscriber::~SpeechTranscriber() {
  std::lock_guard<std::mutex> lock(DecoderSetUpLock());
  for (ps_decoder_t* decoder : _decoders)
    if (decoder) ps_free(decoder);
}

int SpeechTranscriber::DefaultDecoders() {
  const int half = static_cast<int>(std::thread::hardware_concurrency() / 2);
  return std::clamp(half, 2, 4);
}

SpeechTranscriber::Clock::time_point SpeechTranscriber::ThreadWork() {
  timespec spent{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec)));
}

ps_decoder_t* SpeechTranscriber::MakeDecoder() const {
  const std::string model = QV_POCKETSPHINX_MODELDIR "/en-us/";
  SilenceLibraryLog();
  std::lock_guard<std::mutex> lock(DecoderSetUpLock());
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "en-us").c_str(), "-lm",
                                 (model + "en-us.lm.bin").c_str(), "-dict",
                                 (model + "cmudict-en-us.dict").c_str(), nullptr);
  if (!config) return nullptr;
  ps_decoder_t* decoder = ps_init(config);
  cmd_ln_free_r(config);
  return decoder;
}

SpeechTranscriber::Decoding SpeechTranscriber::Transcribe(
    const std::vector<std::int16_t>& samples, Clock::time_point deadline,
    std::vector<RecognizedSentence>& sentences, int decoder) {
  Decoding decoding;
  ps_decoder_t* const engine = _decoders[static_cast<std::size_t>(decoder)];
  const int frameRate = static_cast<int>(cmd_ln_int32_r(ps_get_config(engine), "-frate"));
  const std::size_t frameSamples = static_cast<std::size_t>(std::max(1, kSampleRate / frameRate));
  const auto collect = [&] {
    RecognizedSentence sentence;
    int first = -1;
    int last = 0;
    for (ps_seg_t* seg = ps_seg_iter(engine); seg; seg = ps_seg_next(seg)) {
      const std::string word = SpokenWord(ps_seg_word(seg));
      if (word.empty()) continue;
      int sf = 0;
      int ef = 0;
      ps_seg_frames(seg, &sf, &ef);
      if (first < 0) first = sf;
      last = ef;
      sentence.text += (sentence.text.empty() ? "" : " ") + word;
    }
    if (sentence.text.empty()) return;
    sentence.beginMs = first * 1000 / frameRate;
    sentence.endMs = (last + 1) * 1000 / frameRate;
    sentences.push_back(std::move(sentence));
  };
  const auto began = _work();
  ps_start_stream(engine);
  ps_start_utt(engine);
  bool inUtterance = false;
  for (std::size_t at = 0; at < samples.size(); at += kChunk) {
    decoding.heard = at;
    const auto now = _now();
    if (now > deadline) {
      ps_end_utt(engine);
      return decoding;
    }
    // What the decoder cannot finish in time even at its own pace of now is given up as soon
    // as that shows, not when the client stops waiting. Its pace is its work's: other
    // decoders beside it slow it on the clock, and alone it would be done.
    if (at >= kPaceSamples) {
      const std::chrono::duration<double> spent = _work() - began;
      if (now + spent * (static_cast<double>(samples.size() - at) / at) > deadline) {
        decoding.pace = static_cast<double>(at) / kSampleRate / spent.count();
        ps_end_utt(engine);
        return decoding;
      }
    }
    // The voice detector is asked after every frame. A pause it hears and leaves again within
    // a longer piece would stay inside the utterance, and the library then times the whole
    // utterance from where the speech came back: its words from the start of the recording
    // would move past its end.
    const std::size_t end = std::min(at + kChunk, samples.size());
    for (std::size_t from = at; from < end; from += frameSamples) {
      ps_process_raw(engine, samples.data() + from, std::min(frameSamples, end - from), FALSE,
                     FALSE);
      const bool speech = ps_get_in_speech(engine) != 0;
      if (speech) inUtterance = true;
      if (!speech && inUtterance) {
        ps_end_utt(engine);
        collect();
        ps_start_utt(engine);
        inUtterance = false;
      }
    }
  }
  ps_end_utt(engine);
  if (inUtterance) collect();
  decoding.heard = samples.size();
  decoding.finished = true;
  return decoding;
}

Json::Value SpeechTranscriber::Answer(const std::string& audio, Clock::time_point deadline) {
  if (!Available()) return RecognizerFailure(kRecognizerBadRequest, kUnavailableMessage);
  std::vector<std::int16_t> samples;
  std::string error;
  const ToolEnd read = audio.empty() ? ToolEnd::kFailed
                                     : DecodeAudio(_ffmpeg, audio, kSampleRate, _maxSeconds,
                                                   deadline, samples, error);
  if (read == ToolEnd::kOutOfTime) return RecognizerFailure(kRecognizerTimeout, kTimeoutMessage);
  if (read != ToolEnd::kDone) {
    return RecognizerFailure(kRecognizerBadRequest, "INVALID_AUDIO: 本地服务读不出这段音频");
  }
  const double seconds = static_cast<double>(samples.size()) / kSampleRate;
  if (samples.size() > static_cast<std::size_t>(_maxSeconds) * kSampleRate) {
    return RecognizerFailure(
        kRecognizerBadRequest,
        "AUDIO_TOO_LONG: 本地服务每次最多识别" + std::to_string(_maxSeconds) + "秒的英语语音");
  }
  // The pace lately says when a recording cannot be done in time even with a decoder free:
  // refused now, with what would fit, rather than after the client gave up waiting.
  double speed = 0;
  const auto asked = _now();
  {
    std::lock_guard<std::mutex> lock(_speedLock);
    if (asked - _speedSeen < kPaceKept) speed = _speed;
  }
  // Too long is judged against the whole wait from the recording's arrival: one that would fit
  // it alone is not too long, whatever the recordings before it left of the wait. What fits is
  // then always less than the recording.
  const double wait = std::chrono::duration<double>(deadline - asked).count();
  const auto tooLong = [&](double pace) { return seconds / pace > wait; };
  const auto tooLongAnswer = [&](double pace) {
    return RecognizerFailure(kRecognizerBadRequest,
                             "AUDIO_TOO_LONG: 本地服务现在每次只能在时限内识别约" +
                                 std::to_string(std::max(1, static_cast<int>(wait * pace))) +
                                 "秒的英语语音，请分段识别");
  };
  if (speed > 0 && tooLong(speed)) return tooLongAnswer(speed);
  EngineGate::Turn turn(_gate, deadline);
  const auto began = _now();
  if (!turn.Held() || began >= deadline) {
    return RecognizerFailure(kRecognizerBusy,
                             "TOO_MANY_REQUESTS: 本地服务排队的识别太多，未能在时限内轮到");
  }
  ps_decoder_t*& decoder = _decoders[static_cast<std::size_t>(turn.Worker())];
  if (!decoder) decoder = MakeDecoder();
  if (!decoder) return RecognizerFailure(kRecognizerBadRequest, kUnavailableMessage);
  std::vector<RecognizedSentence> sentences;
  const auto workStart = _work();
  const Decoding decoding = Transcribe(samples, deadline, sentences, turn.Worker());
  if (!decoding.finished) {
    const auto stopped = _now();
    if (decoding.pace > 0) {
      // The pace of now is what the next recordings are judged by.
      {
        std::lock_guard<std::mutex> lock(_speedLock);
        _speed = decoding.pace;
        _speedSeen = stopped;
      }
      if (tooLong(decoding.pace)) return tooLongAnswer(decoding.pace);
    }
    if (LineTookTheTime(asked, began, stopped, decoding.heard, samples.size(), deadline)) {
      return RecognizerFailure(
          kRecognizerBusy, "TOO_MANY_REQUESTS: 本地服务同时识别的语音太多，这段未能在时限内识别完");
    }
    return RecognizerFailure(kRecognizerTimeout, kTimeoutMessage);
  }
  const auto done = _now();
  const double worked = std::chrono::duration<double>(_work() - workStart).count();
  // Short recordings say little about the pace; the start-up of a decoder would dominate.
  if (seconds >= 5 && worked > 0) {
    std::lock_guard<std::mutex> lock(_speedLock);
    const bool recent = _speed > 0 && done - _speedSeen < kPaceKept;
    _speed = recent ? (_speed + seconds / worked) / 2 : seconds / worked;
    _speedSeen = done;
  }
  return RecognizerAnswer(static_cast<std::int64_t>(samples.size() * 1000 / kSampleRate),
                          sentences);
}

Json::Value RecognizerFailure(int status, const std::string& message) {
  Json::Value answer;
  answer["task_id"] = "";
  answer["status"] = status;
  answer["message"] = message;
  return answer;
}

Json::Value RecognizerAnswer(std::int64_t durationMs,
                             const std::vector<RecognizedSentence>& sentences) {
  Json::Value answer;
  answer["task_id"] = NextTaskId();
  answer["status"] = kRecognizerOk;
  answer["message"] = "SUCCESS";
  Json::Value& flash = answer["flash_result"];
  flash["duration"] = static_cast<Json::Int64>(durationMs);
  flash["completed"] = true;
  flash["sentences"] = Json::Value(Json::arrayValue);
  for (const auto& sentence : sentences) {
    Json::Value item;
    item["text"] = sentence.text;
    item["begin_time"] = sentence.beginMs;
    item["end_time"] = sentence.endMs;
    item["channel_id"] = 0;
    flash["sentences"].append(item);
  }
  return answer;
}

}  // namespace standin
