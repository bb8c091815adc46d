#include "base/ConfigMgr.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

namespace {

// Room the recent-use lists are read with: a buffer of 3000 characters.
constexpr std::size_t kRecentBuffer = 3000;
constexpr std::size_t kParamBuffer = 260;
// Ask with the close prompt.
constexpr int kDefaultClosePer = 3;

// The end of the JSON string token that opens at `open` (a quote): the index after its
// closing quote, or npos when the text ends or breaks the token first.
std::size_t StringTokenEnd(const std::string& text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i + 1;
    if (c < 0x20) return std::string::npos;
    if (c == '\\') ++i;
  }
  return std::string::npos;
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  return at;
}

// The text members a damaged settings file still holds whole ("name" : "value"), so that a
// file cut short or partly overwritten keeps what survived of it.
Json::Value SalvageMembers(const std::string& text) {
  Json::Value root(Json::objectValue);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  const auto token = [&reader, &text](std::size_t begin, std::size_t end, Json::Value& out) {
    return reader->parse(text.data() + begin, text.data() + end, &out, nullptr) && out.isString();
  };
  std::size_t at = text.find('"');
  while (at != std::string::npos) {
    const std::size_t nameEnd = StringTokenEnd(text, at);
    if (nameEnd == std::string::npos) break;
    const std::size_t colon = SkipBlanks(text, nameEnd);
    const std::size_t value = SkipBlanks(text, colon + 1);
    Json::Value name;
    Json::Value member;
    if (colon < text.size() && text[colon] == ':' && value < text.size() && text[value] == '"') {
      const std::size_t valueEnd = StringTokenEnd(text, value);
      if (valueEnd == std::string::npos) break;
      if (token(at, nameEnd, name) && token(value, valueEnd, member)) {
        root[name.asString()] = member;
      }
      at = text.find('"', valueEnd);
    } else {
      // Not a name: its closing quote may open the next token.
      at = nameEnd - 1;
    }
  }
  return root;
}

}  // namespace

ConfigMgr& ConfigMgr::Instance() {
  static ConfigMgr instance;
  return instance;
}

bool ConfigMgr::Init() { return Init(GetConfigDir()); }

bool ConfigMgr::Init(const std::wstring& configDir) {
  {
    std::lock_guard<std::mutex> guard(_lock);
    if (_initialised) return _initResult;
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
    _root = SalvageMembers(text);
    if (!text.empty()) {
      LOG_WARN(L"settings: %ls was damaged; %u of its values kept", _jsonPath.c_str(),
               static_cast<unsigned>(_root.size()));
    }
  }
  Save();
  return true;
}

bool ConfigMgr::Save() {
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
    std::lock_guard<std::mutex> guard(_lock);
    _root["ffmpeginstallpath"] = platform::WideToUtf8String(folder);
  }
  return Save();
}

std::wstring ConfigMgr::ReadParam(const wchar_t* key, std::size_t bufferChars) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> guard(_lock);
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

bool ConfigMgr::SetClosePer(int closePer) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> guard(_lock);
    path = _iniPath;
  }
  return platform::WritePrivateProfileString(L"param", L"closeper", std::to_wstring(closePer),
                                             path);
}
