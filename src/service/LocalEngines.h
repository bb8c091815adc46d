#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/LocalServiceBound.h"
#include "service/FfmpegTool.h"
#include "service/LocalServiceHost.h"
#include "service/SpeechScript.h"
#include "service/SpokenAudioMemory.h"

// The real engines behind the local service: speech synthesis, OCR and recognition, handed to
// the host as its engine hooks. OCR and recognition are set up on first use, so the program is
// ready at once; each request gets its answer or the service's failure within a bound of time.
namespace standin {

class ImageTextReader;
class SpeechTranscriber;

class LocalEngines {
 public:
  // How long one request may take by default: a margin below the client's own wait.
  static constexpr int kRequestSeconds = kLocalServiceRequestSeconds;
  // No bound of its own: a request takes as long as the machine needs (the engines' tests on a
  // busy machine), and only the asker's own wait ends it.
  static constexpr int kNoRequestLimit = 0;

  explicit LocalEngines(int requestSeconds = kRequestSeconds);
  ~LocalEngines();
  LocalEngines(const LocalEngines&) = delete;
  LocalEngines& operator=(const LocalEngines&) = delete;

  // The host's options with the engines, the voices they speak and the catalogue's samples.
  // The host must outlive the engines' use (it serves the files the requests name).
  LocalServiceHost::Options HostOptions(const LocalServiceHost& host);
  // What could not be set up, for the program to print.
  const std::vector<std::string>& Notes() const { return _notes; }

  // The answer of the SSML synthesis service to a document.
  Reply SynthesizeSsml(const std::string& ssml, const std::string& outputFormat);
  // The plan of an asynchronous synthesis job for its fields.
  CloudServices::JobPlan PlanJob(const std::map<std::string, std::string>& fields);
  // The OCR service's answer to an image.
  Json::Value ReadImage(const std::string& image);
  // The flash recogniser's answer to a recording in the language of the app key: English
  // speech, or in any language speech these engines synthesised lately.
  Json::Value Recognize(const std::string& appKey, const std::string& audio);

 private:
  struct Synthesis {
    bool ok = false;
    std::string error;
    std::string audio;
    Json::Value sentences;
  };
  Synthesis Synthesize(const SpeechScript& script, const std::string& container, int sampleRate,
                       int mp3Kbps);
  std::string VoiceSample(const LocalVoice& voice);
  std::chrono::steady_clock::time_point Deadline() const;
  ImageTextReader& Reader();
  SpeechTranscriber& Transcriber();

  FfmpegTool _ffmpeg;
  int _requestSeconds;
  std::vector<LocalVoice> _voices;
  std::vector<std::string> _notes;
  const LocalServiceHost* _host = nullptr;
  std::once_flag _readerOnce;
  std::unique_ptr<ImageTextReader> _reader;
  std::once_flag _transcriberOnce;
  std::unique_ptr<SpeechTranscriber> _transcriber;
  SpokenAudioMemory _spoken;
};

}  // namespace standin
