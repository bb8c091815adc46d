/*
 * Puts several web services behind one loopback port: Route tells pictures, fonts, cloud calls and
 * calls to the maker's service apart by path and method, and hands each to the part that answers
 * it. Start brings the server up first, because the address is known only then and the catalogue,
 * the cloud side and the fixed answers are built from it. Requests can arrive before that is done,
 * so _catalogue, guarded by _mutex, doubles as the sign that routing may begin. WriteSettings
 * points the client's ini file at the address, and LocalFile turns an address of this service back
 * into the file's bytes.
 */
#include "service/LocalServiceHost.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "service/MakerCatalogues.h"
#include "service/ServicePictures.h"

#include <sys/stat.h>

namespace standin {
namespace {

constexpr char kLocalToken[] = "local-login-token";
// Both the login answer and the account details carry this id, so the two agree.
constexpr char kLocalUid[] = "10001";
// The download server's subtitle fonts.
constexpr char kFontPath[] = "/font/";

// Paths of the outside services; everything else belongs to the maker's service.
bool IsCloudPath(const std::string& path, const std::string& method) {
  for (const char* prefix :
       {"/rest/", "/stream/", "/cognitiveservices/", "/files/", "/audio/", "/catalogue/"}) {
    if (path.rfind(prefix, 0) == 0) return true;
  }
  // A POST to the bare root is a cloud call; a GET of it falls to the maker's service.
  return path == "/" && method == "POST";
}

}  // namespace

LocalServiceHost::LocalServiceHost() { _maker.KeepCalls(false); }

// The members declared after _server are destroyed before it, so its threads must have ended by
// then, or they would route requests into dead objects.
LocalServiceHost::~LocalServiceHost() { Stop(); }

bool LocalServiceHost::Start(Options options) {
  LoopbackServer::Options serverOptions;
  serverOptions.port = options.port;
  // With this on, the server would hold a copy of each request, uploads included, for as long as
  // it lives.
  serverOptions.keepRequests = false;
  serverOptions.maxBodyBytes = options.maxBodyBytes;
  _server = std::make_unique<LoopbackServer>(
      [this](const RecordedRequest& request) { return Route(request); }, serverOptions);
  if (!_server->Start()) return false;
  // BaseUrl() is complete only from here on: with port 0 the number is picked while the server
  // starts.
  _cloud.HostAt(BaseUrl());
  _cloud.SetTextLimit(options.textLimit);
  _cloud.LimitStoredItems(64);
  auto catalogue = std::make_shared<LocalCatalogue>(BaseUrl(), FfmpegTool(), options.voices,
                                                    options.sampleMaker);
  CloudServices::Engines engines = options.engines;
  // The lambda owns a share of the catalogue, so the catalogue lives as long as the engines do. A
  // serveFile set in the options is replaced.
  engines.serveFile = [catalogue](const RecordedRequest& request) {
    return catalogue->ServeFile(request);
  };
  _cloud.SetEngines(std::move(engines));
  {
    std::lock_guard<std::mutex> lock(_mutex);
    _catalogue = catalogue;
  }
  AnswerLocally();
  return true;
}

void LocalServiceHost::Stop() {
  if (_server) _server->Stop();
}

bool LocalServiceHost::PortWasTaken() const { return _server && _server->PortWasTaken(); }

std::uint16_t LocalServiceHost::Port() const { return _server ? _server->Port() : 0; }

std::string LocalServiceHost::BaseUrl() const { return _server ? _server->BaseUrl() : ""; }

// Start must have set _catalogue before this runs: it is used without a null check.
void LocalServiceHost::AnswerLocally() {
  std::shared_ptr<LocalCatalogue> catalogue;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    catalogue = _catalogue;
  }
  _maker.Succeed(kVoiceCataloguePath, catalogue->Voices());
  _maker.Succeed(kBgMusicCataloguePath, catalogue->Music());
  _maker.Succeed(kAudioEffectCataloguePath, catalogue->Effects());
  _maker.Succeed(kTextTemplateCataloguePath, catalogue->Templates());
  _maker.Succeed(kSideAdvertPath, AdvertList(Json::Value(Json::arrayValue)));
  _maker.Succeed(kAlertAdvertPath, AdvertList(Json::Value(Json::arrayValue)));
  // The client stores an empty root as "use the built-in one", which is off this machine; this
  // host names itself, and the client keeps the root it was given since it is plain http.
  Json::Value urls;
  urls["api_url"] = BaseUrl() + "/";
  // The main window's QR panels show the pictures behind these; without them they stay empty.
  urls["kef_url"] = BaseUrl() + kPicturePath + "service_qrcode.png";
  urls["yd_url"] = BaseUrl() + kPicturePath + "phone_qrcode.png";
  _maker.Succeed(kUrlConfigPath, urls);
  Json::Value login;
  login["token"] = kLocalToken;
  login["uid"] = kLocalUid;
  _maker.Succeed("pc/login", login);
  Json::Value me;
  me["uid"] = kLocalUid;
  me["phone"] = "";
  me["nickname"] = "本机用户";
  me["avatar"] = "";
  me["sex"] = "0";
  me["is_lock"] = "0";
  me["register_time"] = "";
  me["last_login_time"] = "";
  _maker.Succeed("home/my-info", me);
  _maker.Fail("home/translation", 0, kNoLocalTranslation);
  _maker.Fail("office/read", 0, kNoLocalDocumentReading);
  _cloud.ServeTokensFrom(_maker);
}

std::string LocalServiceHost::LocalFile(const std::string& url) const {
  const std::string base = BaseUrl();
  // The added slash closes the port number: with this service on port 808, an address on port 8080
  // would otherwise match.
  if (base.empty() || url.rfind(base + "/", 0) != 0) return {};
  const std::string path = url.substr(base.size());
  // The path keeps its leading slash, so seven characters go: "/files/a%20b" looks up the object
  // "a b".
  if (path.rfind("/files/", 0) == 0) return _cloud.StoredObject(PercentDecode(path.substr(7)));
  std::shared_ptr<LocalCatalogue> catalogue;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    catalogue = _catalogue;
  }
  if (catalogue && path.rfind("/catalogue/", 0) == 0) return catalogue->MakeFile(path.substr(11));
  return {};
}

Reply LocalServiceHost::Route(const RecordedRequest& request) {
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // A request that raced the start-up is refused rather than served half set up.
    if (!_catalogue) return Reply::Status(500, "starting");
  }
  const std::string path = request.Path();
  if (path.rfind(kPicturePath, 0) == 0 && request.method == "GET") {
    // sizeof counts the terminating zero, hence the minus one; this needs kPicturePath to be an
    // array, not a pointer.
    std::string picture = ServicePicture(path.substr(sizeof kPicturePath - 1));
    if (picture.empty()) return Reply::Status(404, "not found");
    Reply reply = Reply::Status(200, std::move(picture));
    reply.headers.emplace_back("Content-Type", "image/png");
    return reply;
  }
  // The client asks for a download's length first (HEAD), then for the file.
  if (path.rfind(kFontPath, 0) == 0 && (request.method == "GET" || request.method == "HEAD"))
    return _fonts.Serve(request);
  if (IsCloudPath(path, request.method)) return _cloud.Route(request);
  return _maker.Route(request);
}

bool LocalServiceHost::WriteSettings(const std::string& folder, std::string& error) const {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "the configuration folder " + folder + " does not exist";
    return false;
  }
  const std::string path = folder + "/QvAudioUrl.ini";
  // Held until the function returns, so the read, the edit and the replacement happen under one
  // lock.
  platform::FileWriteLock lock(path);
  std::string bytes;
  if (!lock.Locked() || !lock.Read(bytes)) {
    error = "cannot open " + path;
    return false;
  }
  platform::IniFile ini = platform::IniFile::Parse(bytes);
  // Needs a started server: before Start the base address is empty, and empty hosts would be
  // written.
  const std::string host = BaseUrl();
  const std::pair<const char*, std::string> values[] = {
      {"api_domain", host + "/"},
      {"storage_domain", host},
      {"ocr_domain", host},
      {"speech_domain", host},
      {"ssml_domain", host},
      {"download_domain", host},
      {"sign_salt", kTestSignSalt},
      {"client_apikey", kTestClientApiKey},
      {"tts_appkey", kTestTtsAppKey},
      {"asr_appkey", kLocalAsrAppKeyChinese},
      {"asr_appkey_en", kLocalAsrAppKeyEnglish},
  };
  for (const auto& [key, value] : values) {
    ini.Set(L"Param", platform::Utf8ToWideString(key), platform::Utf8ToWideString(value));
  }
  if (!lock.Replace(ini.Serialize())) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace standin
