/*
 * Finds the settings file and answers lookups in it with built-in values as fallback. A lookup
 * first settles the path, then asks a process-wide cache that rereads the file when its stamp
 * changes, and last replaces an empty value by the built-in one. The path and the cache have
 * separate locks, and the path lock is released before the cache is asked, so the two are never
 * held together.
 */
#include "net/ServiceSettings.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "BuildConfig.h"
#include "base/FileUtil.h"
#include "net/FileStamp.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "platform/XdgFolders.h"

// Ends in "/" because MakeApiUrl appends the path directly; the other hosts below carry no
// trailing "/".
const char* const kDefaultApiDomain = "https://api.vuzad.com/";
const char* const kDefaultStorageDomain = "https://upload.qiniup.com";
const char* const kDefaultOcrDomain = "https://aip.baidubce.com";
const char* const kDefaultSpeechDomain = "https://nls-gateway.cn-shanghai.aliyuncs.com";
const char* const kDefaultSsmlDomain = "https://eastasia.tts.speech.microsoft.com";
const char* const kDefaultSignSalt = "Qv#Sign@2021!xz";
const char* const kDefaultClientApiKey = "QvAudio20210518Ak";
const char* const kDefaultTtsAppKey = "QvGynJaf5961Itv8";

namespace {

constexpr std::size_t kIniBufferChars = 260;

// Guards g_rememberedPath, where an empty string means that no path has been fixed yet.
std::mutex g_pathLock;
std::wstring g_rememberedPath;

// Values of the settings file as last read, for as long as its stamp stays the same. Every
// transfer asks for the signing salt and the extra authorities; reading and parsing the file
// each time was a good part of a request's own work. A file written in the current tick of the
// file-system clock is read again on every use, since another write within that tick could
// leave its stamp unchanged.
class SettingsCache {
 public:
  // The lock is held through the file read as well, so concurrent callers wait and then find the
  // value stored.
  std::wstring Get(const std::wstring& path, const std::wstring& section, const std::wstring& key,
                   const std::wstring& defaultValue) {
    std::lock_guard<std::mutex> lock(_lock);
    if (path != _path) {
      _narrowPath = platform::WideToUtf8String(path);
      _path = path;
      _values.clear();
    }
    // The stamp is taken before the value is read. If the file changes in between, the new value
    // is stored under the old stamp and the next call merely reads again; the other way round an
    // old value could stay under the new stamp.
    const FileStamp stamp = FileStamp::Of(_narrowPath);
    if (stamp != _stamp) {
      _values.clear();
      _stamp = stamp;
    }
    const bool keep = stamp.IsSettled();
    if (!keep) _values.clear();
    // The default is part of the key because the stored value may be that default, and callers
    // with different defaults must not share it. The line breaks keep "ab" + "c" apart from "a" +
    // "bc".
    std::wstring name = section + L'\n' + key + L'\n' + defaultValue;
    if (auto found = _values.find(name); found != _values.end()) return found->second;
    std::wstring value =
        platform::GetPrivateProfileString(section, key, defaultValue, kIniBufferChars, path);
    if (keep) _values.emplace(std::move(name), value);
    return value;
  }

 private:
  std::mutex _lock;
  std::wstring _path;
  std::string _narrowPath;
  FileStamp _stamp;
  std::map<std::wstring, std::wstring> _values;
};

// The cache is created on first use and never deleted, so the reference stays valid until the
// process ends.
SettingsCache& Settings() {
  static SettingsCache* cache = new SettingsCache();  // transfers may run at static destruction
  return *cache;
}

}  // namespace

// A value that is unset, empty or relative counts as no override.
std::wstring UrlIniOverride() {
  const char* value = std::getenv(kUrlIniOverrideVariable);
  return value != nullptr && value[0] == '/' ? platform::Utf8ToWideString(value) : std::wstring();
}

std::wstring GetUrlIniPath(const std::string& product) {
  // A failed computation is not remembered, so it is tried again by the next caller.
  std::lock_guard<std::mutex> lock(g_pathLock);
  if (!g_rememberedPath.empty()) return g_rememberedPath;
  // The override is taken as it is, without product and without creating folders.
  if (std::wstring path = UrlIniOverride(); !path.empty()) {
    g_rememberedPath = path;
    return g_rememberedPath;
  }
  const std::wstring appData = platform::GetAppDataFolder();
  if (appData.empty()) return {};
  std::wstring folder = appData + L"/" + platform::Utf8ToWideString(product) + L"Vuzad";
  CreateDirectoryRecursive(folder);
  folder += L"/Config/";
  CreateDirectoryRecursive(folder);
  g_rememberedPath = folder + L"QvAudioUrl.ini";
  return g_rememberedPath;
}

void ForgetUrlIniPathForTests() {
  std::lock_guard<std::mutex> lock(g_pathLock);
  g_rememberedPath.clear();
}

std::string GetCaBundleSetting() {
  std::wstring path;
  {
    // Copies the path under the lock and lets go before any file is read.
    std::lock_guard<std::mutex> lock(g_pathLock);
    path = g_rememberedPath;
  }
  if (path.empty()) path = UrlIniOverride();
  if (path.empty()) {
    const std::wstring appData = platform::GetAppDataFolder();
    if (appData.empty()) return {};
    // No product is passed in, so the brand key stands in its place, and the folders must be
    // spelled as in GetUrlIniPath for both to reach the same file.
    path = appData + L"/" + platform::Utf8ToWideString(QV_BRAND_KEY_A) +
           L"Vuzad/Config/QvAudioUrl.ini";
  }
  return platform::WideToUtf8String(Settings().Get(path, kUrlIniSection, kKeyCaBundle, L""));
}

std::wstring ReadUrlIniValue(const std::string& product, const std::wstring& key,
                             const std::wstring& section, const std::wstring& defaultValue) {
  const std::wstring path = GetUrlIniPath(product);
  if (path.empty()) return defaultValue;
  return Settings().Get(path, section, key, defaultValue);
}

std::string GetServiceSetting(const std::string& product, const std::wstring& key,
                              const char* builtIn) {
  // Asking with an empty default makes a missing file, a missing key and an empty value look
  // alike, and all three give builtIn.
  const std::wstring value = ReadUrlIniValue(product, key, kUrlIniSection, L"");
  return value.empty() ? std::string(builtIn) : platform::WideToUtf8String(value);
}

std::string GetApiDomain(const std::string& product) {
  return GetServiceSetting(product, kKeyApiDomain, kDefaultApiDomain);
}

std::string MakeApiUrl(const std::string& product, const std::string& path) {
  return GetApiDomain(product) + path;
}

bool IsAcceptableApiDomain(const std::string& url) {
  static const std::string scheme = "https://";
  if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
  const char host = url[scheme.size()];
  if (host == '/' || host == ':' || host == '@') return false;
  // Read as unsigned, bytes from 0x80 up pass; as signed char they would be negative and fall
  // under the 0x20 test.
  for (const unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}
