#pragma once

#include <cstdint>
#include <string>

// How often the rate-limited adverts were shown: "client_adv2.ini" (the side advert) and
// "client_adv3.ini" (the alert advert) in the per-user "Config" folder, one section per advert.
int GetClientAdv2TotalPopCount(const std::wstring& advertId);
int GetClientAdv3TotalPopCount(const std::wstring& advertId);
// The showings on the local day of the last one; a new day resets the stored count to 0.
int GetClientAdv3TodayPopCount(const std::wstring& advertId);
int64_t GetClientAdv3LastPopTime(const std::wstring& advertId);
void IncClientAdv2PopCount(const std::wstring& advertId);
void IncClientAdv3PopCount(const std::wstring& advertId);

// The same on a given file at a given Unix time.
int GetAdvertTodayPopCount(const std::wstring& file, const std::wstring& advertId, int64_t now);
void IncAdvertPopCount(const std::wstring& file, const std::wstring& advertId, int64_t now);

// The local date of a Unix time through a format taking year, month and day ("%04d-%02d-%02d"
// when the format is empty).
std::string FormatDate(int64_t time, const std::string& format);
