#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/CloudServices.h"
#include "service/LocalCatalogue.h"
#include "service/LocalFonts.h"
#include "service/LocalVoices.h"
#include "service/LoopbackServer.h"
#include "service/MakerWebService.h"

// The maker's service and the outside services on one loopback port, as the local service
// program runs them for the client: the services' routes and formats, a local account, the local
// catalogues, and the engines' work in place of the canned answers.
namespace standin {

// The app keys the local recogniser tells the languages apart by.
inline constexpr char kLocalAsrAppKeyChinese[] = "LocalAsrAppKeyZh";
inline constexpr char kLocalAsrAppKeyEnglish[] = "LocalAsrAppKeyEn";
// Answers of the services the local machine cannot do.
inline constexpr char kNoLocalTranslation[] = "本地服务不能翻译文本，请连接在线服务后再试。";
inline constexpr char kNoLocalDocumentReading[] = "本地服务不能读取文档，请连接在线服务后再试。";
// Refused with the Chinese key, whatever language was spoken: it says what was asked and why,
// since a page that always asks for Chinese (the dubbing page) sends English speech too.
inline constexpr char kUnsupportedSpeech[] =
    "UNSUPPORTED_LANGUAGE: 按中文识别时，本地服务只能识别它自己合成的语音";

class LocalServiceHost {
 public:
  struct Options {
    std::uint16_t port = 0;  // 0: any free port
    std::vector<LocalVoice> voices = LocalVoices();
    CloudServices::Engines engines;
    LocalCatalogue::SampleMaker sampleMaker;
    // Largest request body taken (an upload, an image, a recording).
    std::uint64_t maxBodyBytes = 64ull << 20;
    // Longest text a synthesis takes, in characters.
    std::size_t textLimit = 10000;
  };

  LocalServiceHost();
  ~LocalServiceHost();
  LocalServiceHost(const LocalServiceHost&) = delete;
  LocalServiceHost& operator=(const LocalServiceHost&) = delete;

  // False when the port could not be taken (PortWasTaken tells whether it was in use).
  bool Start(Options options);
  void Stop();
  bool PortWasTaken() const;
  std::uint16_t Port() const;
  // "http://127.0.0.1:<port>".
  std::string BaseUrl() const;

  // The bytes of a file this service serves (an upload, a catalogue file) by its address; empty
  // for any other address, which the local service never fetches.
  std::string LocalFile(const std::string& url) const;

  // Sets every host and key the client reads in "<folder>/QvAudioUrl.ini", section "Param", to
  // this service, keeping the file's other lines. False (with the reason) when it cannot.
  bool WriteSettings(const std::string& folder, std::string& error) const;

 private:
  Reply Route(const RecordedRequest& request);
  void AnswerLocally();

  std::unique_ptr<LoopbackServer> _server;
  MakerWebService _maker;
  CloudServices _cloud;
  const LocalFonts _fonts;
  mutable std::mutex _mutex;
  std::shared_ptr<LocalCatalogue> _catalogue;  // set once the port is known
};

}  // namespace standin
