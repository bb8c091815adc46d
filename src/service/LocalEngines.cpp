/*
 * Connects the local service's requests to speech synthesis, image reading and speech recognition.
 * HostOptions gives the host callbacks into this object; both synthesis routes and the voice
 * samples end in Synthesize, which speaks, encodes and then remembers the speech in _spoken.
 * Recognize looks there, so synthesised speech that is sent back yields its known sentences. A
 * request takes one deadline and shares it among its slow steps. The image reader and the
 * transcriber are created on first use.
 */
#include "service/LocalEngines.h"

#include "service/ImageTextReader.h"
#include "service/MakerWebService.h"
#include "service/SpeechAudio.h"
#include "service/SpeechSynthesizer.h"
#include "service/SpeechTranscriber.h"

namespace standin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSoundSeconds = 30;
// The longest recording the recogniser takes.
constexpr int kMaxHeardSeconds = 600;

std::map<std::string, std::string> FieldsOf(const ServiceCall& call) {
  std::map<std::string, std::string> fields;
  for (const auto& name : call.FieldNames()) fields[name] = call.Field(name);
  return fields;
}

// The number written right before the unit in a format name ("24" of "riff-24khz-..."); the
// fallback when there is none.
int NumberBefore(const std::string& text, const std::string& unit, int fallback) {
  const auto at = text.find(unit);
  if (at == std::string::npos || at == 0) return fallback;
  auto start = at;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  // More than four digits count as no number, which keeps stoi and the later multiplication by
  // 1000 within int.
  if (start == at || at - start > 4) return fallback;
  return std::stoi(text.substr(start, at - start));
}

Reply TextReply(int status, const std::string& text) {
  Reply reply = Reply::Status(status, text);
  reply.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return reply;
}

}  // namespace

// Problems become notes instead of errors. A voice that espeak-ng cannot speak stays out of
// _voices, the list Synthesize searches, so a request for it is refused there.
LocalEngines::LocalEngines(int requestSeconds) : _requestSeconds(requestSeconds) {
  SpeechSynthesizer& synthesizer = SpeechSynthesizer::Instance();
  if (!_ffmpeg.Available()) _notes.push_back("ffmpeg was not found: no audio can be encoded");
  if (!synthesizer.Available()) {
    _notes.push_back("the espeak-ng library could not be set up: no voice is offered");
    return;
  }
  for (const auto& voice : LocalVoices()) {
    if (synthesizer.CanSpeak(voice)) {
      _voices.push_back(voice);
    } else {
      _notes.push_back("voice " + voice.code + " left out: espeak-ng lacks " + voice.engineName);
    }
  }
}

LocalEngines::~LocalEngines() = default;

// The callbacks capture `this` and _host keeps the address of `host`, so both objects must stay
// alive and in place for as long as the callbacks can run.
LocalServiceHost::Options LocalEngines::HostOptions(const LocalServiceHost& host) {
  _host = &host;
  LocalServiceHost::Options options;
  options.voices = _voices;
  options.sampleMaker = [this](const LocalVoice& voice) { return VoiceSample(voice); };
  options.engines.synthesize = [this](const std::string& ssml, const RecordedRequest& request) {
    return SynthesizeSsml(ssml, request.Header("X-Microsoft-OutputFormat"));
  };
  options.engines.planJob = [this](const ServiceCall& call) { return PlanJob(FieldsOf(call)); };
  options.engines.ocr = [this](const std::string& image) { return ReadImage(image); };
  options.engines.recognize = [this](const RecordedRequest& request) {
    return Recognize(ValueOf(QueryOf(request), "appkey"), request.body);
  };
  return options;
}

Clock::time_point LocalEngines::Deadline() const {
  // Without a bound, a day: far beyond any wait, yet no sum of it with the clock overflows,
  // and the OCR engine's 32-bit milliseconds hold it.
  if (_requestSeconds == kNoRequestLimit) return Clock::now() + std::chrono::hours(24);
  return Clock::now() + std::chrono::seconds(_requestSeconds);
}

ImageTextReader& LocalEngines::Reader() {
  // Concurrent first requests wait here for one construction. A reader whose language data failed
  // to load does not throw, so it is kept and loading is not tried again.
  std::call_once(_readerOnce, [this] { _reader = std::make_unique<ImageTextReader>(); });
  return *_reader;
}

SpeechTranscriber& LocalEngines::Transcriber() {
  std::call_once(_transcriberOnce,
                 [this] { _transcriber = std::make_unique<SpeechTranscriber>(_ffmpeg); });
  return *_transcriber;
}

// Finds the voice, fetches the background, speaks, encodes, then stores what was said. `ok` is set
// at the very end, so an early return leaves it as initialised, with the reason in `error`.
LocalEngines::Synthesis LocalEngines::Synthesize(const SpeechScript& script,
                                                 const std::string& container, int sampleRate,
                                                 int mp3Kbps) {
  Synthesis result;
  const LocalVoice* voice = nullptr;
  for (const auto& offered : _voices) {
    if (offered.code == script.voice) voice = &offered;
  }
  if (!voice) {
    result.error = "不支持的发音人：" + script.voice;
    return result;
  }
  // One deadline covers the sounds, the speech, the encoding and the decoding below, so time spent
  // in one step is missing in the next.
  const auto deadline = Deadline();
  SpeechEncoding encoding;
  encoding.container = container;
  encoding.sampleRate = sampleRate;
  encoding.mp3Kbps = mp3Kbps;
  encoding.backgroundVolume = script.backgroundVolume;
  if (!script.backgroundUrl.empty()) {
    encoding.background = _host ? _host->LocalFile(script.backgroundUrl) : std::string();
    if (encoding.background.empty()) {
      result.error = "背景音乐不可用：本地服务只能使用上传到本地服务的音乐";
      return result;
    }
  }
  // A missing sound yields no samples and the speech goes on, unlike a missing background, which
  // ends the synthesis.
  const auto sounds = [this, deadline](const std::string& url, int rate) {
    std::vector<std::int16_t> samples;
    std::string error;
    const std::string bytes = _host ? _host->LocalFile(url) : std::string();
    if (!bytes.empty())
      DecodeAudio(_ffmpeg, bytes, rate, kMaxSoundSeconds, deadline, samples, error);
    // The min lets this only shrink: at a rate of 22050 it keeps at most 661500 samples, 30
    // seconds.
    samples.resize(
        std::min<std::size_t>(samples.size(), static_cast<std::size_t>(rate) * kMaxSoundSeconds));
    return samples;
  };
  SynthesisOutcome speech =
      SpeechSynthesizer::Instance().Synthesize(script, *voice, deadline, sounds);
  if (!speech.ok) {
    result.error = speech.error;
    return result;
  }
  if (!EncodeSpeech(_ffmpeg, speech.samples, speech.sampleRate, encoding, deadline, result.audio,
                    result.error)) {
    return result;
  }
  result.sentences = Json::Value(Json::arrayValue);
  std::vector<RecognizedSentence> spoken;
  for (const auto& sentence : speech.sentences) {
    Json::Value item;
    item["text"] = sentence.text;
    item["begin_time"] = sentence.beginMs;
    item["end_time"] = sentence.endMs;
    result.sentences.append(item);
    spoken.push_back({sentence.text, sentence.beginMs, sentence.endMs});
  }
  // A client makes subtitles of its speech by sending it back for recognition, in a language
  // the recogniser may not hear: remembered as the recogniser will take it in.
  std::vector<std::int16_t> heard;
  // With a background the recogniser would hear speech and music together, so the encoded audio is
  // decoded again; without one, resampling the plain speech is enough.
  if (encoding.background.empty()) {
    heard = Resample(speech.samples, speech.sampleRate, SpokenAudioMemory::kSampleRate);
  } else {
    std::string ignored;
    DecodeAudio(_ffmpeg, result.audio, SpokenAudioMemory::kSampleRate, kMaxHeardSeconds, deadline,
                heard, ignored);
  }
  // Remembering is an extra: when it is skipped, the synthesis still succeeds. Longer speech is
  // left out because Recognize decodes with the same kMaxHeardSeconds limit.
  if (!heard.empty() &&
      heard.size() <= std::size_t{kMaxHeardSeconds} * SpokenAudioMemory::kSampleRate) {
    _spoken.Remember(heard, std::move(spoken));
  }
  result.ok = true;
  return result;
}

Reply LocalEngines::SynthesizeSsml(const std::string& ssml, const std::string& outputFormat) {
  SpeechScript script;
  std::string error;
  if (!ParseSsmlScript(ssml, script, error)) return TextReply(400, error);
  // "riff-24khz-16bit-mono-pcm", "audio-16khz-32kbitrate-mono-mp3" and their kin.
  const bool wav = outputFormat.rfind("riff-", 0) == 0;
  // "riff-24khz-16bit-mono-pcm" gives 24000 and the fallback of 32 kbit/s, which passes the check
  // below; an empty format gives mp3 at 16000 and 32.
  const int sampleRate = NumberBefore(outputFormat, "khz", 16) * 1000;
  const int kbps = NumberBefore(outputFormat, "kbitrate", 32);
  if (sampleRate < 8000 || sampleRate > 48000 || kbps < 8 || kbps > 320) {
    return TextReply(400, "unsupported output format");
  }
  Synthesis synthesis = Synthesize(script, wav ? "wav" : "mp3", sampleRate, kbps);
  if (!synthesis.ok) return TextReply(400, synthesis.error);
  Reply reply = Reply::Status(200, std::move(synthesis.audio));
  reply.headers.emplace_back("Content-Type", wav ? "audio/x-wav" : "audio/mpeg");
  return reply;
}

CloudServices::JobPlan LocalEngines::PlanJob(const std::map<std::string, std::string>& fields) {
  CloudServices::JobPlan plan;
  // The speech is finished before the plan is returned, so no poll has to report it as still
  // running.
  plan.runningPolls = 0;
  SpeechScript script;
  std::string error;
  Synthesis synthesis;
  if (!ParseFieldScript(fields, script, error)) {
    synthesis.error = error;
  } else {
    auto format = fields.find("format");
    // Only the exact value "wav" selects wav; a missing or other format gives mp3.
    const bool wav = format != fields.end() && format->second == "wav";
    synthesis = Synthesize(script, wav ? "wav" : "mp3", 16000, 32);
  }
  if (!synthesis.ok) {
    plan.fails = true;
    plan.failCode = 41020001;
    plan.failMessage = synthesis.error;
    return plan;
  }
  plan.audio = synthesis.audio;
  plan.sentences = synthesis.sentences;
  return plan;
}

Json::Value LocalEngines::ReadImage(const std::string& image) {
  // The bound starts when the request came, not when the model had loaded.
  const auto deadline = Deadline();
  return Reader().Read(image, deadline);
}

// The English key goes to the transcriber. With another key the audio is decoded and looked up in
// _spoken, so only speech that Synthesize remembered gets its sentences back.
Json::Value LocalEngines::Recognize(const std::string& appKey, const std::string& audio) {
  const auto deadline = Deadline();
  if (appKey == kLocalAsrAppKeyEnglish) return Transcriber().Answer(audio, deadline);
  if (!_spoken.Empty() && !audio.empty()) {
    std::vector<std::int16_t> samples;
    std::string error;
    const ToolEnd read = DecodeAudio(_ffmpeg, audio, SpokenAudioMemory::kSampleRate,
                                     kMaxHeardSeconds, deadline, samples, error);
    // Running out of time gets its own answer, while unreadable audio and audio without a match
    // share the one at the end.
    if (read == ToolEnd::kOutOfTime) return RecognizerFailure(kRecognizerTimeout, kTimeoutMessage);
    std::vector<RecognizedSentence> sentences;
    if (read == ToolEnd::kDone && _spoken.Recall(samples, sentences)) {
      return RecognizerAnswer(
          static_cast<std::int64_t>(samples.size() * 1000 / SpokenAudioMemory::kSampleRate),
          sentences);
    }
  }
  return RecognizerFailure(kRecognizerBadRequest, kUnsupportedSpeech);
}

// The script sets only a voice and one piece of text, so it names no background that would have to
// come from the host. A failure comes back as an empty string, which MakeFile does not keep; a
// success is also remembered in _spoken.
std::string LocalEngines::VoiceSample(const LocalVoice& voice) {
  SpeechScript script;
  script.voice = voice.code;
  SpeechPiece piece;
  piece.text =
      voice.chinese ? "你好，欢迎使用本地语音合成。" : "Hello, and welcome to local speech.";
  script.pieces.push_back(piece);
  const Synthesis synthesis = Synthesize(script, "mp3", 22050, 48);
  return synthesis.ok ? synthesis.audio : std::string();
}

}  // namespace standin
