/*
 * Turns the bytes of an audio file into a JSON recognition answer, using PocketSphinx with its US
 * English model. Answer decodes the audio to samples, waits for its turn at the one decoder, has
 * Transcribe cut the speech into timed sentences and wraps them with RecognizerAnswer. A single
 * deadline covers decoding, waiting and recognition. Failures are returned as JSON with a status
 * and a message. Transcribe relies on its caller for a decoder that exists and a turn that is
 * held.
 */
#include "standin/SpeechTranscriber.h"

#include <pocketsphinx.h>

#include <atomic>

#include "standin/SpeechAudio.h"

namespace standin {
namespace {

// Counted in samples. The deadline and the speech state are looked at once per chunk, so a larger
// value makes both coarser.
constexpr std::size_t kChunk = 2048;

Json::Value Failure(int status, const std::string& message) {
  Json::Value answer;
  answer["task_id"] = "";
  answer["status"] = status;
  answer["message"] = message;
  return answer;
}

std::string NextTaskId() {
  static std::atomic<int> serial{0};
  return "local-flash-" + std::to_string(++serial);
}

}  // namespace

// Gives an empty string for markers such as <s> or [NOISE], and drops the number of a
// pronunciation variant: "read(2)" becomes "read".
std::string SpokenWord(const std::string& word) {
  if (word.empty() || word[0] == '<' || word[0] == '[' || word[0] == '(' || word == "<sil>") {
    return {};
  }
  const auto alternative = word.find('(');
  return alternative == std::string::npos ? word : word.substr(0, alternative);
}

SpeechTranscriber::SpeechTranscriber(FfmpegTool ffmpeg, int maxSeconds)
    : _ffmpeg(std::move(ffmpeg)), _maxSeconds(maxSeconds) {
  const std::string model = QV_POCKETSPHINX_MODELDIR "/en-us/";
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (model + "en-us").c_str(), "-lm",
                  (model + "en-us.lm.bin").c_str(), "-dict", (model + "cmudict-en-us.dict").c_str(),
                  "-logfn", "/dev/null", nullptr);
  // Leaves _decoder null, which Answer reports as a failure on each call.
  if (!config) return;
  _decoder = ps_init(config);
  // The decoder keeps its own reference to the configuration, so only this one is given up.
  cmd_ln_free_r(config);
}

SpeechTranscriber::~SpeechTranscriber() {
  if (_decoder) ps_free(_decoder);
}

bool SpeechTranscriber::Transcribe(const std::vector<std::int16_t>& samples,
                                   Clock::time_point deadline,
                                   std::vector<RecognizedSentence>& sentences) {
  const int frameRate = static_cast<int>(cmd_ln_int32_r(ps_get_config(_decoder), "-frate"));
  const auto collect = [&] {
    RecognizedSentence sentence;
    // -1 marks that no word has been seen yet, since 0 is a valid first frame.
    int first = -1;
    int last = 0;
    for (ps_seg_t* seg = ps_seg_iter(_decoder); seg; seg = ps_seg_next(seg)) {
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
    // The last frame is inclusive, hence the + 1. At 100 frames a second, frames 50 to 149 give
    // 500 to 1500 ms.
    sentence.endMs = (last + 1) * 1000 / frameRate;
    sentences.push_back(std::move(sentence));
  };
  // Started once per recording: segment times then count from the start of the stream across
  // utterances, so collect adds no offset.
  ps_start_stream(_decoder);
  ps_start_utt(_decoder);
  bool inUtterance = false;
  for (std::size_t at = 0; at < samples.size(); at += kChunk) {
    if (Clock::now() > deadline) {
      // The utterance is closed even on a timeout, because the decoder outlives this call and
      // cannot start another while one is open.
      ps_end_utt(_decoder);
      return false;
    }
    // The last chunk may be short: 5000 samples go in as 2048, 2048 and 904.
    const std::size_t count = std::min(kChunk, samples.size() - at);
    ps_process_raw(_decoder, samples.data() + at, count, FALSE, FALSE);
    const bool speech = ps_get_in_speech(_decoder) != 0;
    if (speech) inUtterance = true;
    if (!speech && inUtterance) {
      // The order matters: the final words are there once the utterance has ended, and starting
      // the next one discards them.
      ps_end_utt(_decoder);
      collect();
      ps_start_utt(_decoder);
      inUtterance = false;
    }
  }
  ps_end_utt(_decoder);
  // Catches speech that runs up to the end of the audio with no silence after it.
  if (inUtterance) collect();
  return true;
}

Json::Value SpeechTranscriber::Answer(const std::string& audio, Clock::time_point deadline) {
  if (!_decoder) return Failure(kRecognizerBadRequest, "the local recogniser is not available");
  std::vector<std::int16_t> samples;
  std::string error;
  if (audio.empty() ||
      !DecodeAudio(_ffmpeg, audio, kSampleRate, _maxSeconds, deadline, samples, error)) {
    return Failure(kRecognizerBadRequest, "INVALID_AUDIO: the audio cannot be read");
  }
  if (samples.size() > static_cast<std::size_t>(_maxSeconds) * kSampleRate) {
    return Failure(kRecognizerBadRequest, "AUDIO_TOO_LONG: the local recogniser takes at most " +
                                              std::to_string(_maxSeconds / 60) + " minutes");
  }
  // Taken only after decoding and the length check, so bad input never occupies the decoder. It is
  // held until the function returns.
  EngineGate::Turn turn(_gate, deadline);
  if (!turn.Held()) {
    return Failure(kRecognizerBusy, "TOO_MANY_REQUESTS: the local recogniser is busy");
  }
  std::vector<RecognizedSentence> sentences;
  if (!Transcribe(samples, deadline, sentences)) {
    return Failure(kRecognizerTimeout, "TIMEOUT: recognition did not finish in time");
  }
  return RecognizerAnswer(static_cast<std::int64_t>(samples.size() * 1000 / kSampleRate),
                          sentences);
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
  // Set before the loop so that audio without speech still yields an empty array.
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
