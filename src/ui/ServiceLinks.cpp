#include "ui/ServiceLinks.h"

#include "net/ServiceSettings.h"

std::wstring GetOfficialUrl(const std::string& channel) {
  const std::wstring value = ReadUrlIniValue(channel, L"official_url", kUrlIniSection, L"");
  if (!value.empty()) return value;
  return channel == "tmbr" ? L"https://www.tembra.cn/" : L"https://www.orlunasoft.com/";
}

std::wstring GetQqUrl(const std::string& channel) {
  return ReadUrlIniValue(channel, L"qq_url", kUrlIniSection, L"");
}
