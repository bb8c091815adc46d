/*
 * Gathers the program's identity and word libraries into memory, then answers lookups from them.
 * The constructor fills each empty source with the program's own, and the init and load methods
 * read through those sources, so the constructor itself reads no file. Nothing here takes a lock,
 * so the loads have to finish before other threads start reading. A library that cannot be read or
 * decoded is logged and skipped, and lookups then work with what is already held.
 */
#include "logic/DataMgr.h"

#include "BuildConfig.h"
#include "base/AesCipher.h"
#include "base/AppPaths.h"
#include "base/Base64.h"
#include "base/CommonHelper.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/StartupWrites.h"
#include "base/SystemInfo.h"
#include "logic/WordLibrary.h"
#include "net/ServiceSettings.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage936.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <sys/utsname.h>

#include <cstring>

const char* const kDefaultWordFileKey = "F5218CEEC22DF7A26783C44F49D48628";
const char* const kDefaultWordFileIv = "71A1C15D814EC416";

namespace {

constexpr std::size_t kInvitationBufferChars = 255;

std::string Utf8(const std::wstring& wide) { return platform::WideToUtf8String(wide); }

// The setting is read at the moment of the call; the lambdas in the constructor put that off until
// the word file is decrypted.
std::string WordFileSetting(const wchar_t* key, const char* builtIn) {
  return GetServiceSetting(Utf8(::GetChannel(L"")), key, builtIn);
}

bool Is64BitSystem() {
  utsname names{};
  // Without an answer from uname the pointer width decides: a 64-bit build can only run on a
  // 64-bit system, while a 32-bit build then answers false.
  if (::uname(&names) != 0) return sizeof(void*) == 8;
  // Matches "x86_64" and "aarch64", but not "i686" or "armv7l".
  return std::strstr(names.machine, "64") != nullptr;
}

// Drops the one line end an editor leaves after the id.
void TrimLineEnd(std::string& text) {
  // The order matters: "abc\r\n" loses '\n' first and then '\r', giving "abc", while "abc\n\n"
  // keeps one '\n'.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

}  // namespace

DataMgr& DataMgr::Instance() {
  static DataMgr instance;
  return instance;
}

DataMgr::DataMgr(DataMgrSources sources) : _sources(std::move(sources)) {
  // The sources are called later without a test, and calling an empty std::function throws, so
  // each one needs a default here.
  if (!_sources.channel) _sources.channel = [] { return ::GetChannel(QV_BRAND_KEY); };
  if (!_sources.subChannel) _sources.subChannel = [] { return GetSubChannel(); };
  if (!_sources.version) _sources.version = [] { return GetAppVersion(); };
  if (!_sources.osName) _sources.osName = [] { return GetOSName(); };
  if (!_sources.wordFileKey) {
    _sources.wordFileKey = [] { return WordFileSetting(kKeyWordFileKey, kDefaultWordFileKey); };
  }
  if (!_sources.wordFileIv) {
    _sources.wordFileIv = [] { return WordFileSetting(kKeyWordFileIv, kDefaultWordFileIv); };
  }
}

std::wstring DataMgr::DataDir() const {
  return _sources.dataDir.empty() ? GetModuleDir() + L"data/" : _sources.dataDir;
}

std::string DataMgr::GetChannel() const {
  // Empty until InitApplicationData has run.
  return _applicationData ? _applicationData->channel : std::string();
}

std::string DataMgr::ReadDeviceId() {
  const std::wstring folder =
      _sources.applicationIdDir.empty() ? GetApplicationIdDir() : _sources.applicationIdDir;
  const std::wstring path = folder + L"/id";
  std::string id;
  if (ReadFileToString(id, path)) {
    TrimLineEnd(id);
    // The id becomes a request header: anything but hex digits and hyphens could end the
    // header block or break every signed request.
    if (IsValidDeviceId(id)) return id;
    // An empty file counts as a missing one and gets a new id without a warning.
    if (!id.empty())
      LOG_WARN(L"device id file %ls holds no usable id; a new one is made", path.c_str());
  }
  const std::string guid = NewGuidStringA();
  // Cuts the first and last character off the GUID text, so 38 characters become 36.
  id = guid.substr(1, guid.size() - 2);
  // This run keeps the id in memory: the first picture of the main window need not wait for
  // the file.
  RunStartupWrite([folder, path, id] {
    // With an empty folder the path would be "/id" at the root of the file system, so nothing is
    // written then.
    if (!folder.empty()) CreateDirectoryRecursive(folder);
    if (folder.empty() || !platform::WriteFileAtomically(Utf8(path), id)) {
      LOG_ERROR(L"device id not saved to %ls; it holds for this run only", path.c_str());
    }
  });
  return id;
}

std::string DataMgr::ReadInvitationCode() {
  const std::wstring folder = _sources.appDataDir.empty() ? GetAppDataDir() : _sources.appDataDir;
  if (folder.empty()) return {};
  // The key is looked up in exactly this spelling; changing it here alone would leave stored codes
  // unfound.
  return platform::GetPrivateProfileString("param", "invatationcode", "", kInvitationBufferChars,
                                           Utf8(folder + L"/config.ini"));
}

void DataMgr::InitApplicationData() {
  // Filled as a local record and published only by the last statement, so GetApplicationData does
  // not hand out a half-filled one.
  auto data = std::make_shared<ApplicationData>();
  data->clientId = "QvAudio1.0";
  data->product = "QvAudio";
  data->deviceId = ReadDeviceId();
  data->osName = Utf8(_sources.osName());
  data->is64BitOs = Is64BitSystem();
  data->version = Utf8(_sources.version());
  data->channel = Utf8(_sources.channel());
  if (data->channel.empty()) {
    data->channel = "qvdx";
    LOG_ERROR(L"_applicationData->channel empty");
  }
  data->subChannel = Utf8(_sources.subChannel());
  // Has to follow the channel's own fallback: when both come back empty, both end as "qvdx".
  if (data->subChannel.empty()) data->subChannel = data->channel;
  data->invitationCode = ReadInvitationCode();
  LOG_INFO(L"applicationData version:%ls channel:%ls subchannel:%ls os:%ls",
           platform::Utf8ToWideString(data->version).c_str(),
           platform::Utf8ToWideString(data->channel).c_str(),
           platform::Utf8ToWideString(data->subChannel).c_str(),
           platform::Utf8ToWideString(data->osName).c_str());
  _applicationData = std::move(data);
}

void DataMgr::LoadPolyphonicLibrary() {
  const std::wstring path = DataDir() + L"PolyphonicLibrary.txt";
  int encoding = 0;
  std::string text;
  if (!ReadTextFileAsUtf8(encoding, text, Utf8(path))) {
    LOG_WARN(L"polyphonic library %ls not read", path.c_str());
    return;
  }
  ParsePolyphonicLibrary(text, _polyphonicMap);
}

void DataMgr::GetPolyphonicReadings(char16_t character, std::wstring& readings) const {
  const auto it = _polyphonicMap.find(character);
  // A character without an entry leaves the caller's text as it was.
  if (it != _polyphonicMap.end()) readings = it->second;
}

void DataMgr::LoadSensitiveLibrary() {
  const std::wstring path = DataDir() + L"sensitivelibrary.txt";
  std::string base64;
  if (!ReadFileToString(base64, path) || base64.empty()) {
    LOG_WARN(L"sensitive-word library %ls not read", path.c_str());
    return;
  }
  std::size_t decoded = 0;
  const std::string cipher = Base64Decode(base64.data(), base64.size(), &decoded);
  std::string plain;
  // Nothing decoded means there is nothing to decrypt, so the key and IV are not even asked for.
  if (decoded == 0 ||
      !AesCbcDecrypt(_sources.wordFileKey(), cipher, _sources.wordFileIv(), plain)) {
    LOG_ERROR(L"sensitive-word library %ls cannot be decrypted: wrong key or IV, or cut short",
              path.c_str());
    return;
  }
  // The padding check lets about one wrong key in 256 through; its random bytes would flag
  // random text.
  if (!platform::IsValidCp936(plain)) {
    LOG_ERROR(L"sensitive-word library %ls does not decrypt to text: wrong key or IV",
              path.c_str());
    return;
  }
  // Words from this index on are the new ones; converting only those avoids a second UTF-16 copy
  // of words already held.
  const std::size_t first = _sensitiveWords.size();
  SplitStringW(GbkToWide(plain), _sensitiveWords, L"\r\n");
  for (std::size_t i = first; i < _sensitiveWords.size(); ++i) {
    _sensitiveWords16.push_back(platform::WideToUtf16(_sensitiveWords[i]));
  }
}

bool DataMgr::FindSensitiveWords(const std::wstring& text,
                                 std::map<int32_t, int32_t>& stretches) const {
  // Positions refer to the converted text, not to indexes of the wide string: an emoji before a
  // word moves its start by two units.
  FindWordStretches(platform::WideToUtf16(text), _sensitiveWords16, stretches);
  return true;
}
