#pragma once

#include <string>

// Where the service client finds its peers and secrets: "QvAudioUrl.ini", section "Param", in
// the per-user configuration folder of the product. Every value is read again on each use, so
// a new value written by the client URL task counts from the next request.

// Keys beside "api_domain". Hosts are "scheme://host[:port]" without a trailing "/".
inline constexpr wchar_t kUrlIniSection[] = L"Param";
inline constexpr wchar_t kKeyApiDomain[] = L"api_domain";
inline constexpr wchar_t kKeyStorageDomain[] = L"storage_domain";
inline constexpr wchar_t kKeyOcrDomain[] = L"ocr_domain";
inline constexpr wchar_t kKeySpeechDomain[] = L"speech_domain";
inline constexpr wchar_t kKeySsmlDomain[] = L"ssml_domain";
inline constexpr wchar_t kKeySignSalt[] = L"sign_salt";
inline constexpr wchar_t kKeyClientApiKey[] = L"client_apikey";
inline constexpr wchar_t kKeyTtsAppKey[] = L"tts_appkey";
// A PEM file of certificate authorities every https transfer trusts besides the system store.
inline constexpr wchar_t kKeyCaBundle[] = L"ca_bundle";
// Seconds the service's own API calls wait for their answer, 1-300; 300 when unset. A run
// against a service that takes connections and never answers need not wait five minutes a call.
inline constexpr wchar_t kKeyApiTimeout[] = L"api_timeout";

// The built-in values, used while the file holds none.
extern const char* const kDefaultApiDomain;
extern const char* const kDefaultStorageDomain;
extern const char* const kDefaultOcrDomain;
extern const char* const kDefaultSpeechDomain;
extern const char* const kDefaultSsmlDomain;
extern const char* const kDefaultSignSalt;
extern const char* const kDefaultClientApiKey;
extern const char* const kDefaultTtsAppKey;

// Names another settings file (an absolute path) for the whole run, in place of the per-user
// one: a run against local stand-ins of the services leaves the user's own settings alone.
inline constexpr char kUrlIniOverrideVariable[] = "QV_URL_INI";
std::wstring UrlIniOverride();

// "<app-data>/<product>Vuzad/Config/QvAudioUrl.ini", creating both folders. The first
// successful call fixes the path for the whole process, whatever product later callers pass;
// empty (and nothing fixed) when the application-data folder is unknown.
std::wstring GetUrlIniPath(const std::string& product);
// Lets the next call compute the path again, as a new run would: for the tests of a process
// that plays several runs.
void ForgetUrlIniPathForTests();

// The value as a 260-character buffer holds it (at most 259 characters); the default when the
// file, the section or the key is missing.
std::wstring ReadUrlIniValue(const std::string& product, const std::wstring& key,
                             const std::wstring& section, const std::wstring& defaultValue);

// The setting as UTF-8, or the built-in value when the setting is empty.
std::string GetServiceSetting(const std::string& product, const std::wstring& key,
                              const char* builtIn);

// The "ca_bundle" setting, empty when unset. Read for every transfer, also before any service
// call fixed the file's path, so it neither fixes the path nor creates folders.
std::string GetCaBundleSetting();

// The service root: api_domain, or the built-in root when empty.
std::string GetApiDomain(const std::string& product);
// Root and path joined as they are: a root without its "/" runs into the path.
std::string MakeApiUrl(const std::string& product, const std::string& path);

// Whether a service root handed over by the service may replace the setting: an https URL
// with a host, nothing else, so the login token never travels in clear or to a local file.
bool IsAcceptableApiDomain(const std::string& url);
