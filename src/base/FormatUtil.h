#pragma once

#include <cstdint>
#include <string>

// Form-value encoding: letters, digits and "-_.~=!@" stay, a space becomes '+', every other
// byte "%XX" (upper-case hexadecimal).
std::string UrlEncode(const std::string& bytes);

// "0K", "123B", "12K", "1.5M", "2G" as the file lists show sizes.
std::wstring FormatFileSize(int64_t bytes);
// "59秒", "1分1秒", "1小时0分1秒" as the file lists show durations.
std::wstring FormatDuration(int32_t seconds);

// Rounds half away from zero; values beyond the int range are clamped.
int32_t RoundToInt(double value);

// The source picture fitted into the box, centred, never enlarged, in box coordinates. A
// source or box without area gives an empty rectangle at 0.
void CalcCenteredFitRect(int32_t sourceWidth, int32_t sourceHeight, int32_t boxWidth,
                         int32_t boxHeight, int32_t& left, int32_t& top, int32_t& right,
                         int32_t& bottom);

// Removes every range from a '<' to its '>'; unpaired brackets stay.
void RemoveMarkupTags(std::string& text);

// "hao3" -> "hǎo"; "v" stands for ü.
std::wstring PinyinNumberToToneMark(const std::wstring& syllable);
// "hǎo" -> "hao3", "lǚ" -> "lv3", "ma" -> "ma5".
std::wstring PinyinToneMarkToNumber(const std::wstring& syllable);
