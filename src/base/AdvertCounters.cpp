/*
 * Keeps show counts for adverts in ini files, with a total, a count for the day and the time of
 * the last showing under the advert's id. The functions that take a file and a time do the work;
 * the client ones supply the adv2 or adv3 path and, where needed, the current time. No reset is
 * scheduled: the day's count goes back to 0 when it is next read or raised on another local day.
 */
#include "base/AdvertCounters.h"

#include "base/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

std::wstring Adv2File() { return GetConfigDir() + L"client_adv2.ini"; }
std::wstring Adv3File() { return GetConfigDir() + L"client_adv3.ini"; }

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// Gives 0 for a missing or non-numeric entry, which the day count takes as never shown.
int64_t LastPopTime(const std::wstring& file, const std::wstring& advertId) {
  const std::wstring text =
      platform::GetPrivateProfileString(advertId, L"lastpopotime", L"", 259, file);
  return std::wcstoll(text.c_str(), nullptr, 10);
}

int TotalPopCount(const std::wstring& file, const std::wstring& advertId) {
  return platform::GetPrivateProfileInt(advertId, L"totalpopcount", 0, file);
}

}  // namespace

std::string FormatDate(int64_t time, const std::string& format) {
  const std::time_t value = static_cast<std::time_t>(time);
  std::tm parts{};
  localtime_r(&value, &parts);
  char text[256];
  std::snprintf(text, sizeof text, format.empty() ? "%04d-%02d-%02d" : format.c_str(),
                parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
  return text;
}

int GetAdvertTodayPopCount(const std::wstring& file, const std::wstring& advertId, int64_t now) {
  const int count = platform::GetPrivateProfileInt(advertId, L"todaypopcount", 0, file);
  const int64_t last = LastPopTime(file, advertId);
  // Compares calendar dates, not elapsed hours: a showing at 23:59 no longer counts at 00:01, two
  // minutes later.
  if (last == 0 || FormatDate(last, "%04d/%02d/%02d") != FormatDate(now, "%04d/%02d/%02d")) {
    platform::WritePrivateProfileString(advertId, L"todaypopcount", L"0", file);
    return 0;
  }
  return count;
}

void IncAdvertPopCount(const std::wstring& file, const std::wstring& advertId, int64_t now) {
  platform::WritePrivateProfileString(advertId, L"totalpopcount",
                                      std::to_wstring(TotalPopCount(file, advertId) + 1), file);
  // Must come before the new lastpopotime is stored, since the day check reads the old one. After
  // 3 showings yesterday it resets the count to 0 and 1 is written; with today's time already
  // stored it would write 4.
  platform::WritePrivateProfileString(
      advertId, L"todaypopcount", std::to_wstring(GetAdvertTodayPopCount(file, advertId, now) + 1),
      file);
  platform::WritePrivateProfileString(advertId, L"lastpopotime", std::to_wstring(now), file);
}

int GetClientAdv2TotalPopCount(const std::wstring& advertId) {
  return TotalPopCount(Adv2File(), advertId);
}
int GetClientAdv3TotalPopCount(const std::wstring& advertId) {
  return TotalPopCount(Adv3File(), advertId);
}
int GetClientAdv3TodayPopCount(const std::wstring& advertId) {
  return GetAdvertTodayPopCount(Adv3File(), advertId, Now());
}
int64_t GetClientAdv3LastPopTime(const std::wstring& advertId) {
  return LastPopTime(Adv3File(), advertId);
}
void IncClientAdv2PopCount(const std::wstring& advertId) {
  IncAdvertPopCount(Adv2File(), advertId, Now());
}
void IncClientAdv3PopCount(const std::wstring& advertId) {
  IncAdvertPopCount(Adv3File(), advertId, Now());
}
