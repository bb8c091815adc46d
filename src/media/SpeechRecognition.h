#pragma once

#include "base/BaseTask.h"

#include <memory>
#include <string>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// Settings beside the service hosts in "QvAudioUrl.ini": the recogniser's app keys for Chinese
// and for English ("lan" "eng").
inline constexpr wchar_t kKeyAsrAppKeyChinese[] = L"asr_appkey";
inline constexpr wchar_t kKeyAsrAppKeyEnglish[] = L"asr_appkey_en";
extern const char* const kDefaultAsrAppKeyChinese;
extern const char* const kDefaultAsrAppKeyEnglish;

// The app key the job's language selects.
std::string RecognizerAppKey(const std::string& product, const std::string& language);

// The work function of types 21 (video to text) and 22 (audio to text): the input's sound as a
// 16 kHz mono MP3, one request to the flash recogniser, the sentences as plain text or SRT in
// the output file (written under a hidden name and renamed) and in the result. When the
// recogniser refuses the sound, its reason is the failed result's "reason".
bool VideoToText(TaskContext* context, FFMpegFuncTask& task,
                 const std::shared_ptr<FFMpegFuncMsg>& msg);
