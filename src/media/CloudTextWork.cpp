/*
 * Runs three text jobs, each through one blocking call: reading a picture's text, translating text
 * and extracting a document's lines. Each job takes its input from the task's parameters and
 * checks it before any service is called, so bad input costs no request. The outcome goes into the
 * shared message: the text under "text", the cause of a failed call and a text for the user, while
 * the return value tells success. Translation and document parsing share the mapping from call
 * result to errorCode and the null-tolerant walk through the reply.
 */
#include "media/CloudTextWork.h"

#include "BuildConfig.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/MediaLog.h"
#include "net/CloudServiceApi.h"
#include "net/DataPostEvents.h"
#include "net/ServerApiEndpoints.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// Expands to five arguments in the order the service calls take them, and needs a variable named
// task in scope.
#define TASK_IDENTITY task._loginToken, task._userId, QV_BRAND_KEY_A, task._channel, task._deviceId

// An empty path, a directory or a failed stat all count as no file; stat follows links, so a link
// to a regular file passes.
bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void Replace(std::string& text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
}

// Gives null for a non-object or an absent key, so lookups can be nested without a check at each
// level. The reference points into the object, which must outlive it.
const Json::Value& Member(const Json::Value& object, const char* key) {
  if (!object.isObject()) return Json::Value::nullSingleton();
  return object[key];
}

}  // namespace

// The match is exact: "英文" gives "en", while a name with an added space gives an empty code, which
// TextTranslate rejects.
std::string LangNameToCode(const std::string& name) {
  static const std::pair<const char*, const char*> kCodes[] = {
      {"简体中文", "zh"},    {"英文", "en"},      {"韩文", "ko"},   {"日文", "ja"},
      {"法文", "fr"},        {"俄罗斯", "chm"},   {"西班牙", "es"}, {"葡萄牙", "pt"},
      {"中文繁体", "zh-tw"}, {"白俄罗斯语", "be"}};
  for (const auto& [display, code] : kCodes) {
    if (name == display) return code;
  }
  return {};
}

// Results 1 and 2 share one code, and a result not listed, such as 4, becomes -1, so an unknown
// outcome never passes as 0.
int ServiceResultToErrorCode(int result) {
  switch (result) {
    case 0:
      return 0;
    case 1:
    case 2:
      return 0x2000000;
    case 3:
      return 0x1000003;
    case 5:
      return 0x4000002;
    default:
      return -1;
  }
}

bool ImageOcrToText(FFMpegFuncTask& task, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin ImageOcrToText.");
  const std::string input = JsonGetString(task._params, "input", "");
  bool ok = false;
  std::string failure;
  if (!FileExists(input)) {
    failure = "图片文件不存在!";
    MEDIA_LOG(2, L"TextToAudio.图片文件不存在！");
  } else {
    std::string text;
    std::string message;
    const StepResult read =
        BaiduYunImageOcrToText(TASK_IDENTITY, platform::Utf8ToWideString(input), text, message);
    ok = read.ok;
    msg->failureCause = read.cause;
    // Stored before the outcome is looked at, so "text" is present after a failed read too.
    msg->result["text"] = text;
    // The user sees why nothing was recognised rather than an empty failure.
    if (!ok) failure = message.empty() ? "图片识别失败!" : message;
  }
  msg->msg = failure;
  MEDIA_LOG(4, L"end ImageOcrToText.");
  return ok;
}

bool TextTranslate(FFMpegFuncTask& task, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin TextTranslate.");
  std::string failure;
  bool ok = false;
  std::string text = JsonGetString(task._params, "input", "");
  const std::string from = LangNameToCode(JsonGetString(task._params, "srclan", ""));
  const std::string to = LangNameToCode(JsonGetString(task._params, "destlan", ""));
  if (text.empty()) {
    failure = "要翻译的文本不能为空!";
    MEDIA_LOG(2, L"TextToAudio.要翻译的文本为空！");
  } else if (from.empty()) {
    failure = "翻译选择的源语言错误!";
    MEDIA_LOG(2, L"TextToAudio.翻译选择的源语言错误！");
  } else if (to.empty()) {
    failure = "翻译选择的目标语言错误!";
    MEDIA_LOG(2, L"TextToAudio.翻译选择的目标语言错误！");
  } else {
    // Breaks are swapped one for one, here and back again on the reply: "a\rb" is sent as "a\nb",
    // and a returned "\n" becomes "\r".
    Replace(text, '\r', '\n');
    Json::Value reply;
    const ServiceAnswer result = HomeTranslation(TASK_IDENTITY, text, from, to, reply);
    msg->failureCause = result.cause;
    // Used only in the failure event; -1 stands for a reply without a code or any other kind of
    // failure.
    const int serviceCode = result == kServiceCodeNotOne ? JsonGetInt(reply, "code", -1) : -1;
    failure = JsonGetString(reply, "msg", "");
    msg->errorCode = ServiceResultToErrorCode(result.result);
    const Json::Value& data = Member(reply, "data");
    const Json::Value& translated = Member(data, "Translated");
    if (msg->errorCode != 0) {
      // Sent before the fallback text is filled in, so the event carries the service's own
      // message, even if empty: "-1,".
      ReportFailEvent("translate_fail", std::to_string(serviceCode) + "," + failure);
      MEDIA_LOG(2, L"TextToAudio.翻译出错！");
      if (failure.empty()) failure = "翻译失败!";
    } else if (!data.isObject() || !translated.isString()) {
      // A reply without its translation is no success, whatever its "msg" says.
      failure = "翻译失败!";
      // Replaces the call's own cause, since the call went through and only its content is
      // unusable; errorCode is still 0 here.
      msg->failureCause = FailureCause::kBadAnswer;
      MEDIA_LOG(2, L"TextToAudio.翻译出错！数据解析失败");
    } else {
      std::string out = translated.asString();
      Replace(out, '\n', '\r');
      msg->result["text"] = out;
      ok = true;
    }
  }
  msg->msg = failure;
  MEDIA_LOG(4, L"end TextTranslate.");
  return ok;
}

bool WordParse(FFMpegFuncTask& task, TaskContext*, const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin WordParse.");
  std::string failure;
  bool ok = false;
  // A native path: UTF-8, never a code page that cannot name every file.
  const std::string input = JsonGetString(task._params, "input", "");
  if (!FileExists(input)) {
    failure = "输入文件不存在!";
    MEDIA_LOG(2, L"TextToAudio.输入文件不存在！");
  } else {
    Json::Value reply;
    const ServiceAnswer result = OfficeRead(TASK_IDENTITY, input, reply);
    msg->failureCause = result.cause;
    failure = JsonGetString(reply, "msg", "");
    msg->errorCode = ServiceResultToErrorCode(result.result);
    const Json::Value& lines = Member(Member(reply, "data"), "string");
    // One entry that is not a string rejects the whole document, while an empty array passes and
    // yields an empty text.
    const bool allText =
        lines.isArray() && std::all_of(lines.begin(), lines.end(),
                                       [](const Json::Value& line) { return line.isString(); });
    if (msg->errorCode != 0) {
      MEDIA_LOG(2, L"TextToAudio.解析word失败！");
      if (failure.empty()) failure = "文档解析失败!";
    } else if (!allText) {
      failure = "文档解析失败!";
      msg->failureCause = FailureCause::kBadAnswer;
      MEDIA_LOG(2, L"TextToAudio.解析word失败！数据出错");
    } else {
      std::string text;
      // The last line gets its break as well: "a" and "b" become "a\rb\r".
      for (const Json::Value& line : lines) text += line.asString() + "\r";
      msg->result["text"] = text;
      // Drops the service's "msg", so a parsed document ends with an empty message.
      failure.clear();
      ok = true;
    }
  }
  msg->msg = failure;
  MEDIA_LOG(4, L"end WordParse.");
  return ok;
}
