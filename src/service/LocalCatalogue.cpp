/*
 * Builds the JSON catalogues from fixed tables and the given voices, and produces the audio files
 * their links name. The catalogue calls only compose links; audio is made when MakeFile is asked
 * for a name, directly or through ServeFile. The names in the links must stay equal to those
 * MakeFile compares: "voice-<id>.mp3" for voices, the table's file name for the rest. Finished
 * bytes are kept in _made under _mutex, while a failure is not kept and is tried again on the next
 * request.
 */
#include "service/LocalCatalogue.h"

#include "service/MakerCatalogues.h"
#include "service/ScratchFolder.h"

#include <fstream>
#include <iterator>

namespace standin {
namespace {

constexpr char kFolder[] = "/catalogue/";

// Generated audio: file name, title, length in seconds and the lavfi source that makes it.
struct MadeAudio {
  const char* file;
  const char* title;
  int seconds;
  const char* source;
};

// The `d` in a source sets the real length and `seconds` the one shown, so change them together.
// The backslash before a comma keeps ffmpeg from reading it as the separator between filters.
const MadeAudio kMusic[] = {
    {"music-calm.mp3", "平静和弦", 30,
     "aevalsrc=0.2*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.5*t))+0.15*sin(2*PI*277.2*t)+"
     "0.12*sin(2*PI*329.6*t):s=44100:d=30"},
    {"music-bright.mp3", "明快节拍", 20,
     "aevalsrc=0.3*sin(2*PI*440*t)*lt(mod(t\\,0.5)\\,0.12)+0.1*sin(2*PI*110*t):s=44100:d=20"},
};

const MadeAudio kEffects[] = {
    {"effect-ding.mp3", "叮", 1, "aevalsrc=0.5*sin(2*PI*1320*t)*exp(-6*t):s=44100:d=1"},
    {"effect-whoosh.mp3", "风声", 2, "anoisesrc=c=pink:a=0.3:d=2:r=44100"},
};

struct Template {
  const char* id;
  const char* title;
  const char* content;
};

const Template kTemplates[] = {
    {"template-welcome", "欢迎词", "欢迎收听本期节目。今天我们来聊一聊天气。"},
    {"template-english", "English greeting", "Hello and welcome. Thank you for listening."},
    {"template-notice", "通知", "各位同事请注意，下午三点在会议室开会。"},
};

// A file that cannot be opened reads as empty, which MakeFile takes as not made.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 30 gives "00:30" and 125 gives "02:05".
std::string Duration(int seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

LocalCatalogue::LocalCatalogue(std::string baseUrl, FfmpegTool ffmpeg,
                               std::vector<LocalVoice> voices, SampleMaker sampleMaker)
    : _baseUrl(std::move(baseUrl)),
      _ffmpeg(std::move(ffmpeg)),
      _voices(std::move(voices)),
      _sampleMaker(std::move(sampleMaker)) {}

std::string LocalCatalogue::FileUrl(const std::string& name) const {
  return _baseUrl + kFolder + name;
}

Json::Value LocalCatalogue::Voices() const {
  Json::Value chinese(Json::arrayValue);
  Json::Value english(Json::arrayValue);
  for (const auto& voice : _voices) {
    Json::Value item;
    item["id"] = voice.id;
    item["code"] = voice.code;
    item["title"] = voice.title;
    item["describe"] = voice.describe;
    item["path"] = FileUrl("voice-" + voice.id + ".mp3");
    item["is_hot"] = "0";
    item["portrait"] = "";
    item["describe2"] = voice.chinese ? "普通话" : "英语";
    item["describe3"] = "本地合成";
    item["is_type"] = voice.family;
    item["emotion_code"] = "general";
    item["role"] = "";
    item["degree"] = "1";
    (voice.chinese ? chinese : english).append(std::move(item));
  }
  Json::Value data(Json::arrayValue);
  // A language without voices gets no group rather than an empty one.
  if (!chinese.empty()) data.append(CatalogueGroup("local-zh", "中文", std::move(chinese)));
  if (!english.empty()) data.append(CatalogueGroup("local-en", "英文", std::move(english)));
  return data;
}

Json::Value LocalCatalogue::Music() const {
  Json::Value items(Json::arrayValue);
  for (const auto& music : kMusic) {
    Json::Value item;
    // "music-calm.mp3" becomes the id "music-calm".
    item["id"] = std::string(music.file).substr(0, std::string(music.file).find('.'));
    item["title"] = music.title;
    item["path"] = FileUrl(music.file);
    item["duration"] = Duration(music.seconds);
    items.append(std::move(item));
  }
  Json::Value data(Json::arrayValue);
  data.append(CatalogueGroup("local-music", "本地音乐", std::move(items)));
  return data;
}

Json::Value LocalCatalogue::Effects() const {
  Json::Value items(Json::arrayValue);
  for (const auto& effect : kEffects) {
    Json::Value item;
    item["id"] = std::string(effect.file).substr(0, std::string(effect.file).find('.'));
    item["title"] = effect.title;
    item["path"] = FileUrl(effect.file);
    items.append(std::move(item));
  }
  Json::Value data(Json::arrayValue);
  data.append(CatalogueGroup("local-effects", "本地音效", std::move(items)));
  return data;
}

Json::Value LocalCatalogue::Templates() const {
  Json::Value items(Json::arrayValue);
  for (const auto& entry : kTemplates) {
    Json::Value item;
    item["id"] = entry.id;
    item["title"] = entry.title;
    item["content"] = entry.content;
    items.append(std::move(item));
  }
  Json::Value data(Json::arrayValue);
  data.append(CatalogueGroup("local-templates", "常用模板", std::move(items)));
  return data;
}

Reply LocalCatalogue::ServeFile(const RecordedRequest& request) {
  const std::string path = request.Path();
  if (path.rfind(kFolder, 0) != 0) return Reply::Status(404, "not found");
  // sizeof counts the terminating zero, so this drops the 11 characters of "/catalogue/".
  std::string bytes = MakeFile(path.substr(sizeof kFolder - 1));
  if (bytes.empty()) return Reply::Status(404, "not found");
  Reply reply = Reply::Status(200, std::move(bytes));
  reply.headers.emplace_back("Content-Type", "audio/mpeg");
  return reply;
}

std::string LocalCatalogue::MakeFile(const std::string& name) {
  // Held while the file is being made, so two requests for one name make it once, and requests for
  // other files wait too. The mutex is not recursive: the sample maker must not call MakeFile on
  // this object.
  std::lock_guard<std::mutex> lock(_mutex);
  auto found = _made.find(name);
  if (found != _made.end()) return found->second;
  std::string bytes;
  for (const auto& voice : _voices) {
    if (name == "voice-" + voice.id + ".mp3" && _sampleMaker) bytes = _sampleMaker(voice);
  }
  // The braced list needs both pointers to have one type, array length included: kMusic and
  // kEffects must have the same number of entries or this no longer compiles.
  for (const auto* list : {&kMusic, &kEffects}) {
    for (const auto& audio : *list) {
      if (name != audio.file) continue;
      ScratchFolder folder;
      // Here `name` equals a table entry. Its .mp3 ending also tells ffmpeg the output format, as
      // the arguments give none for the output.
      const std::string out = folder.Path(name);
      if (folder.Made() &&
          _ffmpeg.Run({"-f", "lavfi", "-i", audio.source, "-ac", "2", "-b:a", "96k", out},
                      std::chrono::minutes(2)) == ToolEnd::kDone) {
        bytes = ReadWholeFile(out);
      }
    }
  }
  if (!bytes.empty()) _made[name] = bytes;
  return bytes;
}

}  // namespace standin
