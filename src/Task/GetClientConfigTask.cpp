/*
 * Runs one request to the service, chosen by the kind given to SetParam, and delivers what comes
 * back. The four catalogue kinds share FetchCatalogue, which parses the reply into a typed message
 * and posts it. The two advert kinds go through GetClientAdv, which also downloads a picture to
 * disk before it posts. The address kind posts nothing: its results go to an ini file and two QR
 * picture files. An exception is logged and passed on, and MakeFailureMsg then supplies the
 * message for the kind that failed.
 */
#include "Task/GetClientConfigTask.h"

#include "base/AdvertCounters.h"
#include "base/AppPaths.h"
#include "base/FailureReason.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "imaging/ImageUtil.h"
#include "logic/CatalogueParser.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "net/HttpRequest.h"
#include "net/ServerApiEndpoints.h"
#include "net/ServiceSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Tries for each advert before the next one in the list is considered; a QR picture gets a single
// try per run.
constexpr int kPictureAttempts = 3;
constexpr int kQrTimeoutSeconds = 120;
constexpr std::size_t kUrlValueChars = 260;
constexpr wchar_t kParam[] = L"Param";

std::string Utf8(const std::wstring& wide) { return platform::WideToUtf8String(wide); }
std::wstring Wide(const std::string& utf8) { return platform::Utf8ToWideString(utf8); }

struct AdvertKind {
  const char* logName;  // also the prefix of every log line of the kind
  uint32_t msgId;
  const wchar_t* pictureName;
};
// Any kind other than KIND_SIDE_ADV gets the alert advert's values, so callers must pass one of
// the two advert kinds.
AdvertKind AdvertKindOf(int32_t kind) {
  if (kind == GetClientConfigTask::KIND_SIDE_ADV)
    return {"ParseClientAdv2Data", MSG_GET_CLIENT_ADV2, L"adv2_bk.png"};
  return {"ParseClientAdv3Data", MSG_GET_CLIENT_ADV3, L"adv3_bk.png"};
}

// Only a real picture counts: an error page saved under the advert's name would be shown as
// the advert.
bool FetchPicture(const std::string& url, int timeoutSeconds, std::string& body) {
  HttpRequest request;
  if (!request.Init()) return false;
  // A timeout of 0 keeps the request's own default, which is what the advert download uses.
  if (timeoutSeconds > 0) request.timeout = timeoutSeconds;
  body.clear();
  const int status = request.Get(url, body);
  if (status == 200 && !body.empty()) return true;
  // A failed answer may have left text in the body; emptying it matters because the advert retry
  // loop takes a non-empty body as success.
  body.clear();
  return false;
}

// A missing key reads as empty text, which StoreQrPicture treats as nothing stored.
std::wstring ReadUrlValue(const std::wstring& path, const wchar_t* key) {
  return platform::GetPrivateProfileString(kParam, key, L"", kUrlValueChars, path);
}
// A failed write is logged and not reported to the caller, so the remaining keys are still
// attempted.
void WriteUrlValue(const std::wstring& path, const wchar_t* key, const std::string& value) {
  if (!platform::WritePrivateProfileString(kParam, key, Wide(value), path))
    LOG_ERROR(L"GetClientUrlInfo: %ls not written to %ls", key, path.c_str());
}

}  // namespace

GetClientConfigTask::GetClientConfigTask(Poster poster, Folders folders)
    : _poster(std::move(poster)), _folders(std::move(folders)) {}

// Must be called before the task is started, since Run and MakeFailureMsg both choose their work
// by these values. The last two arguments are ignored.
void GetClientConfigTask::SetParam(int32_t type, const std::string& channel,
                                   const std::string& subChannel, const std::string& token,
                                   const std::string& userId, const std::string& deviceId,
                                   const std::string&, const std::string&) {
  m_eType = type;
  _channel = channel;
  _subChannel = subChannel;
  _token = token;
  _userId = userId;
  _deviceId = deviceId;
}

void GetClientConfigTask::Post(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg) {
  if (_poster) {
    _poster(msgId, msg);
  } else {
    MsgMgr::Instance().PostMsg(msgId, msg);
  }
}

// Sets only what the messages share; isTaskFinish and isSuccess are left to the caller.
template <class Msg>
std::shared_ptr<Msg> GetClientConfigTask::NewMsg() const {
  auto msg = std::make_shared<Msg>();
  msg->taskId = taskId;
  msg->errorCode = 0;
  msg->isResult = true;
  return msg;
}

// The id and message type of each kind must match what Run posts for it, because a receiver bound
// to the id expects that type. A new kind that posts a message therefore needs a case in both
// switches.
TaskFailureMsg GetClientConfigTask::MakeFailureMsg() {
  std::shared_ptr<BaseMsg> msg;
  uint32_t msgId = 0;
  switch (m_eType) {
    case KIND_ANCHOR_LIST:
      msgId = MSG_GET_ANCHOR_LIST, msg = NewMsg<GetAnchorInfoMsg>();
      break;
    case KIND_BG_MUSIC_LIST:
      msgId = MSG_GET_BG_MUSIC_LIST, msg = NewMsg<GetBgMusicInfoMsg>();
      break;
    case KIND_TEXT_TEMPLATE_LIST:
      msgId = MSG_GET_TEXT_TEMPLATE_LIST, msg = NewMsg<GetTextTemplateInfoMsg>();
      break;
    case KIND_AUDIO_EFFECT_LIST:
      msgId = MSG_GET_AUDIO_EFFECT_LIST, msg = NewMsg<GetAudioEffectInfoMsg>();
      break;
    case KIND_SIDE_ADV:
    case KIND_ALERT_ADV:
      msgId = AdvertKindOf(m_eType).msgId, msg = NewMsg<GetClientAdv2Msg>();
      break;
    default:
      // KIND_CLIENT_URL_INFO ends here as well: it posts no message on success, so it has none for
      // failure.
      return {};
  }
  // Replaces the 0 from NewMsg, which would read as no error.
  msg->errorCode = TASK_ERR_DATA;
  return {msgId, msg};
}

void GetClientConfigTask::Run(TaskContext*) {
  LOG_INFO(L"start GetClientConfigTask");
  try {
    // Each catalogue case ties together a message type, its id, the service call and the parser;
    // the template accepts only a parser that fills that same message type.
    switch (m_eType) {
      case KIND_ANCHOR_LIST:
        FetchCatalogue<GetAnchorInfoMsg>(MSG_GET_ANCHOR_LIST, L"GetAnchorList",
                                         &HomeVoiceTemplateNew, &ParseAnchorCatalogue);
        break;
      case KIND_BG_MUSIC_LIST:
        FetchCatalogue<GetBgMusicInfoMsg>(MSG_GET_BG_MUSIC_LIST, L"GetBgMusicList", &HomeBgMusic,
                                          &ParseBgMusicCatalogue);
        break;
      case KIND_TEXT_TEMPLATE_LIST:
        FetchCatalogue<GetTextTemplateInfoMsg>(MSG_GET_TEXT_TEMPLATE_LIST, L"GetTextTemplateList",
                                               &HomeTextTemplate, &ParseTextTemplateCatalogue);
        break;
      case KIND_AUDIO_EFFECT_LIST:
        FetchCatalogue<GetAudioEffectInfoMsg>(MSG_GET_AUDIO_EFFECT_LIST, L"GetAudioEffectList",
                                              &HomeAcoustics, &ParseAudioEffectCatalogue);
        break;
      case KIND_SIDE_ADV:
      case KIND_ALERT_ADV:
        GetClientAdv(m_eType);
        break;
      case KIND_CLIENT_URL_INFO:
        GetClientUrlInfo();
        break;
      default:
        break;
    }
  } catch (...) {
    LOG_ERROR(L"GetClientConfigTask.发生异常,m_eType=%d", m_eType);
    LOG_INFO(L"end GetClientConfigTask");
    // The task manager answers with the failure message; without it the requester would wait
    // for the rest of the run.
    throw;
  }
  LOG_INFO(L"end GetClientConfigTask");
}

// Posts exactly one message unless something throws, whether the call, the service or the parser
// failed. The message and the parser's target are the same object, so the parser fills in place
// what the receiver gets.
template <class Msg>
void GetClientConfigTask::FetchCatalogue(
    uint32_t msgId, const wchar_t* name,
    ServiceAnswer (*call)(const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, Json::Value&),
    int32_t (*parse)(const Json::Value&, Msg&)) {
  LOG_INFO(L"start %ls", name);
  auto msg = NewMsg<Msg>();
  msg->isTaskFinish = true;
  Json::Value reply;
  const ServiceAnswer answer = call(_token, _userId, _channel, _subChannel, _deviceId, reply);
  const int result = answer.result;
  msg->msg = JsonGetString(reply, "msg", "");
  msg->errorCode = ServiceResultToTaskError(result);
  // The parser runs only on an accepted answer, and its return value becomes the error code, so a
  // reply that was accepted but cannot be parsed still ends as a failure.
  if (msg->errorCode == 0) msg->errorCode = parse(reply, *msg);
  msg->isSuccess = msg->errorCode == 0;
  if (!msg->isSuccess) {
    // The parser may have added entries before it gave up; a failed message must not carry half a
    // catalogue.
    msg->infos.clear();
    msg->groups.clear();
    // As a task row tells it: the service's own word when it refused, else what went wrong
    // on the way to it, else an answer that held no catalogue.
    const std::string said =
        msg->errorCode == TASK_ERR_DATA ? std::string() : ServiceMessageReason(msg->msg);
    msg->reason = said.empty() ? FailureReasonText(answer.cause) : platform::Utf8ToWideString(said);
    if (msg->reason.empty()) msg->reason = FailureReasonText(FailureCause::kBadAnswer);
    LOG_ERROR(L"%ls failed: service result %d, error 0x%x", name, result,
              static_cast<unsigned>(msg->errorCode));
  }
  Post(msgId, msg);
  LOG_INFO(L"end %ls", name);
}

// Both adverts use the same message type and differ in the service call, the message id and the
// picture's file name.
void GetClientConfigTask::GetClientAdv(int32_t kind) {
  const bool side = kind == KIND_SIDE_ADV;
  const wchar_t* name = side ? L"GetClientAdv2" : L"GetClientAdv3";
  LOG_INFO(L"start %ls", name);
  auto msg = NewMsg<GetClientAdv2Msg>();
  msg->isTaskFinish = true;
  Json::Value reply;
  const int result =
      (side ? ClientGetSideInfo(_token, _userId, _channel, _subChannel, _deviceId, reply)
            : ClientGetAlertInfo(_token, _userId, _channel, _subChannel, _deviceId, reply))
          .result;
  msg->msg = JsonGetString(reply, "msg", "");
  msg->errorCode = ServiceResultToTaskError(result);
  if (msg->errorCode == 0) {
    // Success means that the service answered. A reply with no advert to show is still posted as a
    // success, with advId not filled in.
    msg->isSuccess = true;
    ParseClientAdvData(kind, reply, *msg);
  } else {
    LOG_ERROR(L"%ls failed: service result %d", name, result);
  }
  Post(AdvertKindOf(kind).msgId, msg);
  LOG_INFO(L"end %ls", name);
}

// Picks the first advert in the list that may be shown and whose picture can be downloaded, and
// fills the message from it. Later entries are then not looked at.
void GetClientConfigTask::ParseClientAdvData(int32_t kind, const Json::Value& reply,
                                             GetClientAdv2Msg& msg) {
  const AdvertKind advert = AdvertKindOf(kind);
  const Json::Value* outer = reply.isObject() ? reply.find("data", "data" + 4) : nullptr;
  if (!outer || !outer->isObject()) return;
  // The list sits two levels down, as "data" inside "data"; any other shape means no advert and
  // not an error.
  const Json::Value* list = outer->find("data", "data" + 4);
  if (!list || !list->isArray() || list->empty()) return;
  // A counter supplied through _folders takes the place of the stored pop counts.
  const auto popCount = [&](const std::wstring& id) {
    if (_folders.popCount) return _folders.popCount(kind, id);
    return kind == KIND_SIDE_ADV ? GetClientAdv2TotalPopCount(id) : GetClientAdv3TotalPopCount(id);
  };
  const std::wstring folder =
      _folders.advertImageDir.empty() ? GetStoreImageDir() : _folders.advertImageDir;
  for (const Json::Value& item : *list) {
    const std::string id = CatalogueText(item, "id");
    // With is_repeat "1" the advert may be shown again and again; otherwise a count of 0 lets it
    // through and a count of 1 skips it.
    if (CatalogueText(item, "is_repeat") != "1" && popCount(Wide(id)) > 0) {
      LOG_INFO(L"%hs.adv is poped", advert.logName);
      continue;
    }
    const std::string img = CatalogueText(item, "img");
    if (img.empty()) {
      LOG_ERROR(L"%hs.img is empty", advert.logName);
      continue;
    }
    std::string clickUrl;
    if (CatalogueText(item, "is_click") == "1") {
      msg.urlLocation = JsonGetInt(item, "url_location", 1);
      // Location 2 stays and leaves the click address empty; any other number becomes 1 and takes
      // click_url. So 7 ends as 1 with an address.
      if (msg.urlLocation != 2) {
        msg.urlLocation = 1;
        clickUrl = CatalogueText(item, "click_url");
      }
    }
    std::string body;
    // Stops at the first non-empty body, or after the third failed try.
    for (int attempt = 0; attempt < kPictureAttempts && body.empty(); ++attempt) {
      if (!FetchPicture(img, 0, body)) LOG_ERROR(L"%hs.download img error", advert.logName);
    }
    if (body.empty()) {
      LOG_ERROR(L"%hs.img download error", advert.logName);
      continue;
    }
    // Both stay at -1 unless GetImageTypeAndSize fills them in.
    int width = -1, height = -1;
    GetImageTypeAndSize(std::make_shared<std::string>(body), width, height);
    // The name is fixed per kind, so a new advert's picture replaces the one before it and old
    // pictures do not pile up.
    const std::wstring path = folder + advert.pictureName;
    if (!platform::WriteFileAtomically(Utf8(path), body))
      LOG_ERROR(L"%hs: picture not saved to %ls", advert.logName, path.c_str());
    msg.advId = id;
    msg.imagePath = path;
    msg.clickUrl = clickUrl;
    msg.width = width;
    msg.height = height;
    return;
  }
}

// Refreshes the stored addresses. Every early return comes before the first write, so a failed
// call or a reply without a "data" object leaves the ini file as it was.
void GetClientConfigTask::GetClientUrlInfo() {
  LOG_INFO(L"start GetClientUrlInfo");
  const std::wstring path =
      _folders.urlIniPath.empty() ? GetUrlIniPath(_channel) : _folders.urlIniPath;
  Json::Value reply;
  const int result = MineUrlConfig(_token, _userId, _channel, _subChannel, _deviceId, reply).result;
  if (result != 0) {
    // Keeping the last good addresses: one failed start-up must not cost the service root and
    // the QR pictures until the next successful fetch.
    LOG_ERROR(L"GetClientUrlInfo failed (%d); the stored addresses stay", result);
    return;
  }
  const Json::Value* data = reply.isObject() ? reply.find("data", "data" + 4) : nullptr;
  if (!data || !data->isObject()) {
    LOG_ERROR(L"jsonData.parse data error");
    return;
  }
  std::string apiUrl = CatalogueText(*data, "api_url");
  // An empty root must stay empty and not become "/", because the test below lets an empty value
  // through to clear the stored one.
  if (!apiUrl.empty() && apiUrl.back() != '/') apiUrl += '/';
  // Every signed request carries the login token to this root.
  if (apiUrl.empty() || IsAcceptableApiDomain(apiUrl)) {
    WriteUrlValue(path, kKeyApiDomain, apiUrl);
  } else {
    LOG_ERROR(L"GetClientUrlInfo: service root refused (https only); the stored one stays");
  }
  // These are stored as they come, so an address the service leaves empty clears the stored one.
  WriteUrlValue(path, L"official_url", CatalogueText(*data, "gw_url"));
  WriteUrlValue(path, L"user_protocol_url", CatalogueText(*data, "user_url"));
  WriteUrlValue(path, L"use_help_url", CatalogueText(*data, "guide_url"));
  StoreQrPicture(path, CatalogueText(*data, "kef_url"), L"wechat_url", L"wechat_qrcode_path",
                 L"wechat.png");
  StoreQrPicture(path, CatalogueText(*data, "yd_url"), L"apk_url", L"phone_setup_qrcode_path",
                 L"apk.png");
}

// Keeps a picture file and its two ini keys in step: urlKey records the address the file was
// fetched from, pathKey where it lies. Both are filled only once the file is on disk.
void GetClientConfigTask::StoreQrPicture(const std::wstring& iniPath, const std::string& url,
                                         const wchar_t* urlKey, const wchar_t* pathKey,
                                         const std::wstring& fileName) {
  std::wstring storedUrl = ReadUrlValue(iniPath, urlKey);
  const std::wstring storedPath = ReadUrlValue(iniPath, pathKey);
  std::error_code ec;
  // If the picture file has gone, its records go too. Clearing storedUrl as well is what makes the
  // comparison below fail, so that the picture is fetched again even when its address has not
  // changed.
  if (storedPath.empty() || !std::filesystem::is_regular_file(Utf8(storedPath), ec)) {
    WriteUrlValue(iniPath, urlKey, "");
    WriteUrlValue(iniPath, pathKey, "");
    storedUrl.clear();
  }
  // Without an address there is no picture to offer: the records are cleared, while a file already
  // saved stays on disk.
  if (url.empty()) {
    WriteUrlValue(iniPath, urlKey, "");
    WriteUrlValue(iniPath, pathKey, "");
    return;
  }
  // Equal here means that the file exists and came from this address, so an ordinary start-up
  // downloads nothing.
  if (Wide(url) == storedUrl) return;
  std::string body;
  if (!FetchPicture(url, kQrTimeoutSeconds, body)) {
    LOG_ERROR(L"GetClientUrlInfo: QR picture %ls not downloaded", fileName.c_str());
    // The old records stay, so a picture that is still on disk remains in use, and the differing
    // address brings another try on the next run.
    return;
  }
  const std::wstring folder = _folders.qrImageDir.empty() ? GetAppImageDir() : _folders.qrImageDir;
  const std::wstring finalPath = folder + fileName;
  if (!platform::WriteFileAtomically(Utf8(finalPath), body)) {
    LOG_ERROR(L"GetClientUrlInfo: QR picture not saved to %ls", finalPath.c_str());
    return;
  }
  // Written last on purpose: with the new address stored before the file was saved, a failed save
  // would look up to date and would not be tried again.
  WriteUrlValue(iniPath, urlKey, url);
  WriteUrlValue(iniPath, pathKey, Utf8(finalPath));
}
