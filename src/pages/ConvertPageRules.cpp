/*
 * Holds the figures and rules by which the three conversion pages judge a chosen file and describe
 * its job. A page's spec carries its limits, tip and options, and the functions read them from
 * there instead of asking which page they serve. DecideConvertFile settles whether the file
 * starts; for a start, the selected format becomes a number, from which the extension and the
 * task's parameters follow. Apart from the constant specs nothing is stored between calls.
 */
#include "pages/ConvertPageRules.h"

#include "base/Encoding.h"
#include "base/FormatUtil.h"

#include <cstdio>

const ConvertPageSpec& AudioToTextSpec() {
  static const ConvertPageSpec spec{1,
                                    22,
                                    L"MainWnd\\body\\PageAudioToText\\PageAudioToText.xml",
                                    536870912LL,
                                    7200000,
                                    L"只能支持大小在%ls内、时长在%ls内的音频哦",
                                    true,
                                    L"Public/icon_text.png"};
  return spec;
}

const ConvertPageSpec& VideoToTextSpec() {
  static const ConvertPageSpec spec{3,
                                    21,
                                    L"MainWnd\\body\\PageVideoToText\\PageVideoToText.xml",
                                    2147483648LL,
                                    7200000,
                                    L"只能支持大小在%ls内、时长在%ls内的视频哦",
                                    true,
                                    L"Public/icon_text.png"};
  return spec;
}

const ConvertPageSpec& VideoToAudioSpec() {
  static const ConvertPageSpec spec{2,
                                    6,
                                    L"MainWnd\\body\\PageVideoToAudio\\PageVideoToAudio.xml",
                                    2147483648LL,
                                    7200000,
                                    L"只能支持大小在%ls内、时长在%ls内的视频哦",
                                    false,
                                    L"Public/icon_audio.png"};
  return spec;
}

ConvertDecision DecideConvertFile(int64_t fileSize, int64_t durationMs,
                                  const ConvertPageSpec& spec) {
  if (fileSize <= 0) return ConvertDecision::Skip;
  // Both comparisons are strict: on the audio page 536870912 bytes start and 536870913 are
  // refused. The size test above comes first, so an empty file is skipped even when its duration
  // is over the limit.
  if (fileSize > spec.maxFileSize || durationMs > spec.maxDuration) return ConvertDecision::Refuse;
  return ConvertDecision::Start;
}

int ConvertOutputFormat(bool srtSelected, bool wordSelected) {
  if (srtSelected) return 3;
  if (wordSelected) return 2;
  return 1;
}

std::wstring ConvertOutputExtension(const ConvertPageSpec& spec, int outputFormat) {
  // Without text options the format number is ignored; with them, a number other than 3 or 2 gives
  // .txt.
  if (!spec.hasTextOptions) return L".mp3";
  return outputFormat == 3 ? L".srt" : outputFormat == 2 ? L".doc" : L".txt";
}

std::string ConvertOutFormatName(int outputFormat) {
  return outputFormat == 3 ? "srt" : outputFormat == 2 ? "doc" : "txt";
}

Json::Value BuildConvertParams(const ConvertPageSpec& spec, const std::wstring& input,
                               int64_t durationMs, bool english, int outputFormat,
                               const std::wstring& output) {
  Json::Value params(Json::objectValue);
  params["input"] = WideToUtf8(input);
  params["fileduration"] = static_cast<Json::Int64>(durationMs);
  if (spec.hasTextOptions) {
    params["lan"] = english ? "eng" : "zh";
    params["outputformat"] = outputFormat;
  }
  params["output"] = WideToUtf8(output);
  return params;
}

std::wstring ConvertLimitTip(const ConvertPageSpec& spec) {
  const std::wstring size = FormatFileSize(spec.maxFileSize);
  // Milliseconds become seconds before the cast narrows them: 7200000 gives 7200, well within 32
  // bits.
  const std::wstring duration = FormatDuration(static_cast<int32_t>(spec.maxDuration / 1000));
  wchar_t text[256];
  // The tip is itself the format string, so it must take its two %ls in this order, size before
  // duration.
  std::swprintf(text, 256, spec.tooLargeTip, size.c_str(), duration.c_str());
  return text;
}
