#pragma once

#include "base/FailureReason.h"
#include "logic/BaseMsg.h"
#include "platform/Unicode.h"

#include <json/value.h>

#include <string>

// A media job's progress or final message, posted under MSG_FFMPEG_FUNC.
struct FFMpegFuncMsg : BaseMsg {
  int funcType = 0;
  std::string paramText;
  std::string tag1;
  std::string tag2;
  Json::Value result;
  // Why the work failed, as the layer below handed it back; the task turns it into the
  // result's "reason" unless the work gave the service's own words there.
  FailureCause failureCause = FailureCause::kNone;
};

// The result's "reason" (UTF-8), empty when it gives none.
inline std::string GivenFailureReason(const Json::Value& result) {
  const Json::Value reason =
      result.isObject() ? result.get("reason", Json::Value()) : Json::Value();
  return reason.isString() ? reason.asString() : std::string();
}

// Why a failed job failed, as the user should read it (UTF-8): the result's "reason", which
// every job fills on failure, else the job's own failure text.
inline std::string TaskFailureReason(const FFMpegFuncMsg& msg) {
  std::string reason = GivenFailureReason(msg.result);
  return reason.empty() ? msg.msg : reason;
}

// A page's fixed failure text with the job's reason after it (see WithFailureReason).
inline std::wstring TaskFailureText(const std::wstring& fixed, const FFMpegFuncMsg& msg) {
  return WithFailureReason(fixed, platform::Utf8ToWideString(TaskFailureReason(msg)));
}

// The function types of a media job.
enum FFMpegFuncType {
  FFMPEG_FUNC_GET_MEDIA_INFO = 1,
  FFMPEG_FUNC_RESERVED_2 = 2,
  FFMPEG_FUNC_PROCESS_3 = 3,
  FFMPEG_FUNC_AUDIO_CONVERT = 4,
  FFMPEG_FUNC_REMOVE_AUDIO = 5,
  FFMPEG_FUNC_VIDEO_TO_AUDIO = 6,
  FFMPEG_FUNC_PROCESS_7 = 7,
  FFMPEG_FUNC_SCREENSHOT = 8,
  FFMPEG_FUNC_SCREEN_RECORD = 9,
  FFMPEG_FUNC_PROCESS_10 = 10,
  FFMPEG_FUNC_PROCESS_11 = 11,
  FFMPEG_FUNC_VIDEO_TO_IMAGE = 12,
  FFMPEG_FUNC_VIDEO_TO_GIF = 13,
  FFMPEG_FUNC_PROCESS_14 = 14,
  FFMPEG_FUNC_PROCESS_15 = 15,
  FFMPEG_FUNC_PROCESS_16 = 16,
  FFMPEG_FUNC_MERGE_VIDEO = 17,
  FFMPEG_FUNC_STACK_VIDEO = 18,
  FFMPEG_FUNC_PROCESS_19 = 19,
  FFMPEG_FUNC_LONG_IMAGE = 20,
  FFMPEG_FUNC_VIDEO_TO_TEXT = 21,
  FFMPEG_FUNC_AUDIO_TO_TEXT = 22,
  FFMPEG_FUNC_VIDEO_DUBBING = 23,
  FFMPEG_FUNC_RESERVED_24 = 24,
  FFMPEG_FUNC_TEXT_TO_AUDIO_TRY = 25,
  FFMPEG_FUNC_TEXT_TO_AUDIO = 26,
  FFMPEG_FUNC_IMAGE_OCR = 27,
  FFMPEG_FUNC_TEXT_TRANSLATE = 28,
  FFMPEG_FUNC_WORD_PARSE = 29,
};
