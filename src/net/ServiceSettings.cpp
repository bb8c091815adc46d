#include "net/ServiceSettings.h"

#include <cstdlib>
#include <cwctype>
#include <mutex>

#include "base/FileUtil.h"
#include "platform/Unicode.h"

const char* const kDefaultApiDomain = "https://api.vuzad.com/";
const char* const kDefaultStorageDomain = "http://upload.qiniup.com";
const char* const kDefaultOcrDomain = "https://aip.baidubce.com";
const char* const kDefaultSpeechDomain = "https://nls-gateway.cn-shanghai.aliyuncs.com";
const char* const kDefaultSsmlDomain = "https://eastasia.tts.speech.microsoft.com";
const char* const kDefaultSignSalt = "Qv#Sign@2021!xz";
const char* const kDefaultClientApiKey = "QvAudio20210518Ak";
const char* const kDefaultTtsAppKey = "QvTtsApp2021Key0";

namespace {

constexpr std::size_t kIniBufferChars = 260;

// TODO(merge): platform::GetAppDataFolder of the folders work replaces this.
std::wstring AppDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return platform::Utf8ToWideString(data);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return platform::Utf8ToWideString(home) + L"/.local/share";
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

std::wstring Trimmed(const std::wstring& text) {
  const auto first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  const auto last = text.find_last_not_of(L" \t\r\n");
  return text.substr(first, last - first + 1);
}

// TODO(merge): platform::GetPrivateProfileString of the settings work replaces this reader of
// UTF-8 INI text (sections and keys without regard to case, values trimmed).
std::wstring ReadProfileString(const std::wstring& file, const std::wstring& section,
                               const std::wstring& key, const std::wstring& defaultValue) {
  std::string bytes;
  if (file.empty() || !ReadFileToString(bytes, file)) return defaultValue;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  const std::wstring text = platform::Utf8ToWideString(bytes);
  bool inSection = false;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.front() == L'[') {
      const auto close = line.find(L']');
      inSection =
          close != std::wstring::npos && EqualNoCase(Trimmed(line.substr(1, close - 1)), section);
      continue;
    }
    const auto equals = line.find(L'=');
    if (inSection && equals != std::wstring::npos &&
        EqualNoCase(Trimmed(line.substr(0, equals)), key)) {
      return Trimmed(line.substr(equals + 1));
    }
  }
  return defaultValue;
}

}  // namespace

std::wstring GetUrlIniPath(const std::string& product) {
  // A failed computation is not remembered, so it is tried again by the next caller.
  static std::mutex retryLock;
  std::lock_guard<std::mutex> lock(retryLock);
  static std::wstring remembered;
  if (!remembered.empty()) return remembered;
  const std::wstring appData = AppDataFolder();
  if (appData.empty()) return {};
  std::wstring folder = appData + L"/" + platform::Utf8ToWideString(product) + L"Vuzad";
  CreateDirectoryRecursive(folder);
  folder += L"/Config/";
  CreateDirectoryRecursive(folder);
  remembered = folder + L"QvAudioUrl.ini";
  return remembered;
}

std::wstring ReadUrlIniValue(const std::string& product, const std::wstring& key,
                             const std::wstring& section, const std::wstring& defaultValue) {
  std::wstring value = ReadProfileString(GetUrlIniPath(product), section, key, defaultValue);
  if (value.size() > kIniBufferChars - 1) value.resize(kIniBufferChars - 1);
  return value;
}

std::string GetServiceSetting(const std::string& product, const std::wstring& key,
                              const char* builtIn) {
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
  for (const unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F || c == '\\') return false;
  }
  return true;
}
