#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "service/FfmpegTool.h"
#include "service/HttpExchange.h"
#include "service/LocalVoices.h"

// The catalogues the local service hands out (voices, background music, sound effects, text
// templates) and the files they point at, which it serves itself under "/catalogue/". Music
// and effects are made by ffmpeg, voice samples by the synthesis engine, each on first request.
namespace standin {

class LocalCatalogue {
 public:
  // Audio (MP3) of a voice speaking a sample; empty when it cannot.
  using SampleMaker = std::function<std::string(const LocalVoice& voice)>;

  LocalCatalogue(std::string baseUrl, FfmpegTool ffmpeg, std::vector<LocalVoice> voices,
                 SampleMaker sampleMaker);

  // The "data" of each catalogue reply.
  Json::Value Voices() const;
  Json::Value Music() const;
  Json::Value Effects() const;
  Json::Value Templates() const;

  // GET "/catalogue/<name>"; 404 for any other path.
  Reply ServeFile(const RecordedRequest& request);
  // The bytes of a file at "/catalogue/<name>", made now when not made yet; empty when there is
  // no such file or it cannot be made.
  std::string MakeFile(const std::string& name);

 private:
  std::string FileUrl(const std::string& name) const;

  std::string _baseUrl;
  FfmpegTool _ffmpeg;
  std::vector<LocalVoice> _voices;
  SampleMaker _sampleMaker;
  std::mutex _mutex;
  std::map<std::string, std::string> _made;
};

}  // namespace standin
