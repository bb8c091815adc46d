#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// What differs between the audio-to-text, video-to-text and video-to-audio pages; everything
// else of their start is one scheme.
struct ConvertPageSpec {
  int pageKind = 0;
  int funcType = 0;
  const wchar_t* skin = L"";
  int64_t maxFileSize = 0;
  int64_t maxDuration = 7200000;
  const wchar_t* tooLargeTip = L"";  // two %ls: the size and the duration limit
  bool hasTextOptions = false;       // output format and spoken language
  const wchar_t* flyImage = L"";
};

const ConvertPageSpec& AudioToTextSpec();
const ConvertPageSpec& VideoToTextSpec();
const ConvertPageSpec& VideoToAudioSpec();

enum class ConvertDecision { Skip, Refuse, Start };

// A size of 0 or less is skipped; above either limit the file is refused (the limits
// themselves are taken); a duration still unknown (-1) does not refuse.
ConvertDecision DecideConvertFile(int64_t fileSize, int64_t durationMs,
                                  const ConvertPageSpec& spec);
// 3 subtitles, 2 Word, 1 text: subtitles win over Word when a skin lets both be selected.
int ConvertOutputFormat(bool srtSelected, bool wordSelected);
// ".srt", ".doc", ".txt" for the text pages by format; ".mp3" for video to audio.
std::wstring ConvertOutputExtension(const ConvertPageSpec& spec, int outputFormat);
// "srt", "doc" or "txt".
std::string ConvertOutFormatName(int outputFormat);
// The task parameters; "lan" and "outputformat" only for the text pages.
Json::Value BuildConvertParams(const ConvertPageSpec& spec, const std::wstring& input,
                               int64_t durationMs, bool english, int outputFormat,
                               const std::wstring& output);
// The page's tip with its two limits ("512M", "2小时").
std::wstring ConvertLimitTip(const ConvertPageSpec& spec);
