/*
 * Holds the program's settings in two files with different lifetimes. The JSON file is parsed once
 * by Init into memory, changed there and written back whole by Save. The INI values are not
 * cached: each getter and setter goes to the file through a path that Init sets, so Init has to
 * come first. One mutex guards the JSON tree and both paths; it is not recursive, so methods
 * release it before they call Save.
 */
#include "base/ConfigMgr.h"

#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/StartupWrites.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace {

// Room the recent-use lists are read with: a buffer of 3000 characters.
constexpr std::size_t kRecentBuffer = 3000;
constexpr std::size_t kParamBuffer = 260;
// Ask with the close prompt.
constexpr int kDefaultClosePer = 3;

}  // namespace

// Built on the first call, which the language makes safe across threads; loading the files is left
// to Init.
ConfigMgr& ConfigMgr::Instance() {
  static ConfigMgr instance;
  return instance;
}

bool ConfigMgr::Init() { return Init(GetConfigDir()); }

bool ConfigMgr::Init(const std::wstring& configDir) {
  {
    std::lock_guard<std::mutex> guard(_lock);
    // Later calls return the first result, even when they pass another folder.
    if (_initialised) return _initResult;
    // The names are appended directly, so configDir must end with a separator.
    _jsonPath = configDir + L"QvAudioConfig.txt";
    _iniPath = configDir + L"QvAudioIniConfig.ini";
    std::string text;
    Json::Value root;
    bool valid = false;
    if (ReadFileToString(text, _jsonPath)) {
      Json::CharReaderBuilder builder;
      std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
      valid =
          reader->parse(text.data(), text.data() + text.size(), &root, nullptr) && root.isObject();
    }
    _initialised = true;
    _initResult = true;
    if (valid) {
      _root = root;
      return true;
    }
    // Written at once as an object, never as "null": a later write adds to it.
    _root = SalvageJsonMembers(text);
    // An empty text, as from a missing file, is a normal first start and gets no warning.
    if (!text.empty()) {
      LOG_WARN(L"settings: %ls was damaged; %u of its values kept", _jsonPath.c_str(),
               static_cast<unsigned>(_root.size()));
    }
  }
  // Read back from memory only: the first picture of the main window need not wait for it.
  RunStartupWrite([this] { Save(); });
  return true;
}

bool ConfigMgr::Save() {
  // Held through the write as well, so two saves cannot overlap and each writes a consistent tree.
  std::lock_guard<std::mutex> guard(_lock);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The styled layout (three-space indent, right margin 74) is the file's documented form.
  Json::StyledWriter writer;
  const std::string text = writer.write(_root);
#pragma GCC diagnostic pop
  if (WriteStringToFile(_jsonPath, text)) return true;
  LOG_ERROR(L"settings: cannot write %ls", _jsonPath.c_str());
  return false;
}

bool ConfigMgr::SetFFmpegInstallPath(const std::wstring& folder) {
  {
    // The inner block frees the lock before Save takes it again; holding it across the call would
    // deadlock.
    std::lock_guard<std::mutex> guard(_lock);
    _root["ffmpeginstallpath"] = platform::WideToUtf8String(folder);
  }
  return Save();
}

std::wstring ConfigMgr::ReadParam(const wchar_t* key, std::size_t bufferChars) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> guard(_lock);
    // Only the copy of the path needs the lock; the file is read after it is released.
    path = _iniPath;
  }
  return platform::GetPrivateProfileString(L"param", key, L"", bufferChars, path);
}

std::wstring ConfigMgr::GetRecentUseTextTemplate() {
  return ReadParam(L"recentusetexttemplate", kRecentBuffer);
}
std::wstring ConfigMgr::GetRecentUseAnchor() {
  return ReadParam(L"recentuseanchor", kRecentBuffer);
}
std::wstring ConfigMgr::GetRecentUseBgMusic() {
  return ReadParam(L"recentusebgmusic", kRecentBuffer);
}
std::wstring ConfigMgr::GetRecentUseAudioEffect() {
  return ReadParam(L"recentuseaudioeffect", kRecentBuffer);
}
std::wstring ConfigMgr::GetParam(const std::wstring& key) {
  return ReadParam(key.c_str(), kParamBuffer);
}

bool ConfigMgr::SetParam(const std::wstring& key, const std::wstring& value) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> guard(_lock);
    path = _iniPath;
  }
  // Before Init the path is empty, and the value is refused.
  return !path.empty() && platform::WritePrivateProfileString(L"param", key, value, path);
}

int ConfigMgr::GetClosePer() {
  std::wstring path;
  {
    std::lock_guard<std::mutex> guard(_lock);
    path = _iniPath;
  }
  return platform::GetPrivateProfileInt(L"param", L"closeper", kDefaultClosePer, path);
}

// The number is stored as decimal text without a range check, and GetClosePer hands it back
// unchecked too, so callers must keep to the known choices.
bool ConfigMgr::SetClosePer(int closePer) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> guard(_lock);
    path = _iniPath;
  }
  return platform::WritePrivateProfileString(L"param", L"closeper", std::to_wstring(closePer),
                                             path);
}
