#pragma once

#include "logic/BaseAsyncTask.h"
#include "logic/CatalogueRecords.h"
#include "net/ServerApi.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Fetches one piece of the client's configuration from the service: a catalogue, an advert or
// the client URL settings ("QvAudioUrl.ini"). Catalogues and adverts answer with one final
// message; the URL settings only write the settings file.
class GetClientConfigTask : public BaseAsyncTask {
 public:
  enum Kind : int32_t {
    KIND_ANCHOR_LIST = 1,
    KIND_BG_MUSIC_LIST = 2,
    KIND_TEXT_TEMPLATE_LIST = 3,
    KIND_AUDIO_EFFECT_LIST = 4,
    KIND_SIDE_ADV = 6,
    KIND_ALERT_ADV = 7,
    KIND_CLIENT_URL_INFO = 8,
  };
  using Poster = std::function<void(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg)>;

  // Where the task keeps its files; an empty member means the program's own folder.
  struct Folders {
    std::wstring advertImageDir;  // the store's image folder, ends with '/'
    std::wstring qrImageDir;      // the per-user Image folder, ends with '/'
    std::wstring urlIniPath;      // "QvAudioUrl.ini"
    // How often an advert was shown already (the counter file of the kind).
    std::function<int(int32_t kind, const std::wstring& advertId)> popCount;
  };

  // A null poster posts through the message manager.
  explicit GetClientConfigTask(Poster poster = {}, Folders folders = {});

  // The last two texts are accepted for the starters' sake and not used.
  void SetParam(int32_t type, const std::string& channel, const std::string& subChannel,
                const std::string& token, const std::string& userId, const std::string& deviceId,
                const std::string& unused1 = {}, const std::string& unused2 = {});

  void Run(TaskContext* context) override;
  // A run that threw still answers, so the requester's "requesting" state is cleared.
  TaskFailureMsg MakeFailureMsg() override;

  int32_t m_eType = -1;

 private:
  template <class Msg>
  void FetchCatalogue(uint32_t msgId, const wchar_t* name,
                      ServiceAnswer (*call)(const std::string&, const std::string&,
                                            const std::string&, const std::string&,
                                            const std::string&, Json::Value&),
                      int32_t (*parse)(const Json::Value&, Msg&));
  void GetClientAdv(int32_t kind);
  void ParseClientAdvData(int32_t kind, const Json::Value& reply, GetClientAdv2Msg& msg);
  void GetClientUrlInfo();
  void StoreQrPicture(const std::wstring& iniPath, const std::string& url, const wchar_t* urlKey,
                      const wchar_t* pathKey, const std::wstring& fileName);
  void Post(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg);
  template <class Msg>
  std::shared_ptr<Msg> NewMsg() const;

  Poster _poster;
  Folders _folders;
  std::string _channel;
  std::string _subChannel;
  std::string _token;
  std::string _userId;
  std::string _deviceId;
};
