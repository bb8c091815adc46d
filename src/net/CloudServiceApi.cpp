/*
 * Sends files, images, audio and speech markup to outside HTTP services and hands back their
 * results with a StepResult or a plain bool. Apart from the task query, which is given its token,
 * each call first obtains a credential from the token service and stops if it is missing. It then
 * builds one request to a host looked up by product, and checks the HTTP status before it looks at
 * the answer. No state is kept here between calls, and no request is repeated, so a caller that
 * wants another try has to make the whole call again.
 */
#include "net/CloudServiceApi.h"

#include <algorithm>
#include <vector>

#include "base/Base64.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/Md5.h"
#include "net/DataPostEvents.h"
#include "net/HttpMutilPartRequest.h"
#include "net/HttpRequest.h"
#include "net/LocalServiceBound.h"
#include "net/ServiceSettings.h"
#include "platform/Unicode.h"

// The cloud calls belong to the service unit: their log lines carry its name, whatever file
// holds them.
#define SERVER_API_LOG(level, format, ...) \
  ::LogFormat(::g_pLogger, __LINE__, (level), L"ServerApi", format __VA_OPT__(, ) __VA_ARGS__)

namespace {

constexpr char kTokenFailed[] = "获取token失败！";
constexpr char kTokenUnreadable[] = "解析token失败！";
constexpr char kTokenEmpty[] = "token数据异常！";
constexpr int kSpeechSuccess = 20000000;

// The token reply's "data" object, or the failure message for the caller and its cause.
StepResult TokenData(const ServiceAnswer& answer, const Json::Value& reply, Json::Value& data,
                     std::string& message) {
  // The service's verdict comes first: after a failure the reply is not examined, and data stays
  // as the caller passed it.
  if (answer.result != kServiceOk) {
    message = kTokenFailed;
    return StepResult::Failure(answer.cause);
  }
  // The object test has to precede isMember, which JsonCpp does not allow on arrays, strings or
  // numbers. Only the presence of "data" is checked here; callers test the fields they need for
  // emptiness.
  if (!reply.isObject() || !reply.isMember("data")) {
    message = kTokenUnreadable;
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  data = reply["data"];
  return StepResult::Success();
}

// Callers append a path that begins with a slash, so a configured host should not end in one.
std::string Host(const std::string& product, const wchar_t* key, const char* builtIn) {
  return GetServiceSetting(product, key, builtIn);
}

// An object keeps its other members and only gets code and msg overwritten. Anything else is
// replaced by a new object, because JsonCpp cannot index an array or a plain value by name.
void SetFailure(Json::Value& reply, const char* msg) {
  if (!reply.isObject()) reply = Json::Value(Json::objectValue);
  reply["code"] = -1;
  reply["msg"] = msg;
}

}  // namespace

// Allows ten seconds per MiB, rounded down: 5 MiB gives 50. The cap keeps the result within int
// when the 64-bit quotient is narrowed.
int UploadTimeoutSeconds(uint64_t fileSize) {
  return static_cast<int>(std::min<uint64_t>(fileSize * 10 / 1048576, INT32_MAX));
}

// Two seconds for each whole minute of audio plus two, but never less than the fixed wait. For 600
// seconds the formula gives 22, and for 659 seconds still 22, since the division drops the part
// minute.
int RecognizerTimeoutSeconds(int durationSeconds) {
  return std::max(kRecognizerWaitSeconds, 2 * (durationSeconds / 60) + 2);
}

// Only the exact lower-case "wav" selects PCM; every other value, the empty string included, gets
// MP3.
const char* SsmlOutputFormat(const std::string& outputFormat) {
  return outputFormat == "wav" ? "riff-24khz-16bit-mono-pcm" : "audio-16khz-32kbitrate-mono-mp3";
}

// QV_SERVICE_IDENTITY supplies the token, uid, product, channel and deviceNumber parameters used
// below. fileUrl is written only on success; on failure message holds the text for the caller.
StepResult UploadFileToStorage(QV_SERVICE_IDENTITY, const std::wstring& filePath,
                               std::string& fileUrl, std::string& message) {
  Json::Value reply;
  Json::Value data;
  // TokenData takes reply by reference, and its body runs only after the token call in the first
  // argument has returned, so it sees the filled reply whatever order the arguments are evaluated
  // in.
  if (const StepResult got = TokenData(
          VoiceGetKey(token, uid, product, channel, deviceNumber, reply), reply, data, message);
      !got) {
    return got;
  }
  const std::string uploadToken = JsonGetString(data, "token", "");
  const std::string urlPrefix = JsonGetString(data, "file_url", "");
  const std::string savePath = JsonGetString(data, "file_save_path", "");
  // All three are needed: the token goes into the form, the save path starts the storage key, and
  // the prefix starts the final URL.
  if (uploadToken.empty() || urlPrefix.empty() || savePath.empty()) {
    message = kTokenEmpty;
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  uint64_t size = 0;
  GetFileSizeByPath(filePath, size);
  const std::string nativePath = platform::WideToUtf8String(filePath);

  HttpMutilPartRequest request;
  if (!request.Init()) {
    message = "上传文件失败！";
    return StepResult::Failure();
  }
  request.timeout = UploadTimeoutSeconds(size);
  request.AddFormFile("file", nativePath, "file", "file");
  request.AddFormField("token", uploadToken);
  // The two parts are joined without a separator, so the save path must bring its own: "a/" and a
  // digest "d41d" make "a/d41d".
  request.AddFormField("key", savePath + GetFileMd5(nativePath));
  std::string body;
  if (request.Post(Host(product, kKeyStorageDomain, kDefaultStorageDomain) + "/", body) != 200) {
    message = "上传文件失败！";
    return StepResult::Failure(request.LastFailureCause());
  }
  Json::Value answer;
  if (!ParseJson(body, answer)) {
    message = "解析文件key失败！";
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  const std::string key = JsonGetString(answer, "key", "");
  if (key.empty()) {
    message = "文件key异常！";
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  // The URL uses the key the storage service answered with, not the one sent, so it follows the
  // name the service reports.
  fileUrl = urlPrefix + key;
  return StepResult::Success();
}

// Recognized lines are appended to text, which is not cleared first; a caller that wants only this
// image's words must pass an empty string.
StepResult BaiduYunImageOcrToText(QV_SERVICE_IDENTITY, const std::wstring& imagePath,
                                  std::string& text, std::string& message) {
  SERVER_API_LOG(4, L"begin BaiduYunImageOcrToText.");
  Json::Value reply;
  Json::Value data;
  if (const StepResult got = TokenData(
          VoiceOcrToken(token, uid, product, channel, deviceNumber, reply), reply, data, message);
      !got) {
    return got;
  }
  const std::string accessToken = JsonGetString(data, "access_token", "");
  if (accessToken.empty()) {
    message = kTokenEmpty;
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  HttpRequest request;
  request.Init();
  request.AddUrlParam("access_token", accessToken);
  std::string image;
  ReadFileToString(image, imagePath);
  // The request URL-encodes form values itself: the Base64 text is encoded exactly once.
  request.AddPostField("image", Base64EncodeString(image));
  request.AddPostField("paragraph", "true");
  std::string body;
  const std::string url =
      Host(product, kKeyOcrDomain, kDefaultOcrDomain) + "/rest/2.0/ocr/v1/accurate_basic";
  if (request.Post(url, body) != 200) {
    message = "识别文件失败！";
    return StepResult::Failure(request.LastFailureCause());
  }
  Json::Value answer;
  if (!ParseJson(body, answer)) {
    message = "解析文件key失败！";
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  const int errorCode = JsonGetInt(answer, "error_code", 0);
  // The service can report an error inside a 200 answer, so the body has to be checked as well.
  // Its own error text becomes the caller's message.
  if (errorCode != 0) {
    message = JsonGetString(answer, "error_msg", "");
    ReportFailEvent("picture_fail", JsonGetString(answer, "log_id", "") + "," +
                                        std::to_string(errorCode) + "," + message);
    return StepResult::Failure();
  }
  // The object test guards the lookup by name. A missing words_result reads as null and fails the
  // array test, while an empty array passes and leaves text unchanged.
  if (!answer.isObject() || !answer["words_result"].isArray()) {
    message = "解析文件key失败！";
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  for (const auto& item : answer["words_result"]) {
    const std::string words = JsonGetString(item, "words", "");
    if (words.empty()) continue;
    // The separator goes only between non-empty pieces: "A", "", "B" become "A\rB", with none at
    // the end.
    if (!text.empty()) text += "\r";
    text += words;
  }
  SERVER_API_LOG(4, L"end BaiduYunImageOcrToText.");
  return StepResult::Success();
}

// There is no message parameter: reply carries the outcome both ways. If the token call itself
// fails, reply is left as that call left it.
StepResult AliYunAudioRecognizer(QV_SERVICE_IDENTITY, const std::string& appKey,
                                 const std::wstring& audioPath, int durationSeconds,
                                 Json::Value& reply, const std::string& noiseThreshold) {
  SERVER_API_LOG(4, L"begin AliYunAudioRecognizer.");
  const ServiceAnswer tokenAnswer =
      VoiceGetToken(token, uid, product, channel, deviceNumber, reply);
  if (tokenAnswer.result != kServiceOk) return StepResult::Failure(tokenAnswer.cause);
  if (!reply.isObject() || !reply.isMember("data")) {
    SetFailure(reply, kTokenUnreadable);
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  const std::string speechToken = JsonGetString(reply["data"], "Id", "");
  if (speechToken.empty()) {
    SetFailure(reply, kTokenEmpty);
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  // The token reply must be dropped here. SetFailure keeps an object's existing members, so a
  // failed post would otherwise hand the speech token back to the caller beside the failure code.
  reply = Json::Value(Json::objectValue);

  HttpRequest request;
  request.timeout = RecognizerTimeoutSeconds(durationSeconds);
  request.Init();
  request.AddHeader("Content-type", "application/octet-stream");
  request.AddUrlParam("appkey", appKey);
  request.AddUrlParam("format", "MP3");
  request.AddUrlParam("token", speechToken);
  request.AddUrlParam("first_channel_only", "true");
  request.AddUrlParam("enable_timestamp_alignment", "true");
  request.AddUrlParam("enable_inverse_text_normalization", "true");
  // An empty threshold leaves the parameter out of the request instead of sending a blank value.
  if (!noiseThreshold.empty()) request.AddUrlParam("speech_noise_threshold", noiseThreshold);
  ReadFileToString(request.body, audioPath);
  std::string body;
  const int result = request.Post(
      Host(product, kKeySpeechDomain, kDefaultSpeechDomain) + "/stream/v1/FlashRecognizer", body);
  if (result != 200) {
    SetFailure(reply, "上传音频文件失败！");
    SERVER_API_LOG(2, L"AliYunAudioRecognizer.网络请求失败!ret=%d", result);
    return StepResult::Failure(request.LastFailureCause());
  }
  if (!ParseJson(body, reply)) {
    SetFailure(reply, "识别文本失败！");
    SERVER_API_LOG(2, L"AliYunAudioRecognizer.解析返回数据失败");
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  // This is the recognizer's own status, separate from the HTTP code. On a mismatch reply keeps
  // the service's answer as parsed, without the code and msg that SetFailure adds on the earlier
  // paths.
  const int status = JsonGetInt(reply, "status", 0);
  if (status == kSpeechSuccess) {
    SERVER_API_LOG(4, L"end AliYunAudioRecognizer.");
    return StepResult::Success();
  }
  const std::string taskId = JsonGetString(reply, "task_id", "");
  const std::string statusMessage = JsonGetString(reply, "message", "");
  ReportFailEvent("voice_fail", taskId + "," + std::to_string(status) + "," + statusMessage);
  SERVER_API_LOG(2, L"AliYunAudioRecognizer.发生错误。statu=%d，taskId=%hs,errorMsg=%hs", status,
                 taskId.c_str(), statusMessage.c_str());
  return StepResult::Failure();
}

// Asks once and does not wait for the task to finish. True means only that a JSON answer arrived,
// so the caller must read the task's state from reply; parsing is not attempted unless the HTTP
// status is 200.
bool AliYunQueryTtsTask(const std::string& taskId, const std::string& requestId,
                        const std::string& token, Json::Value& reply, const std::string& product) {
  HttpRequest request;
  request.Init();
  request.AddHeader("Content-type", "application/text");
  request.AddUrlParam("appkey", GetServiceSetting(product, kKeyTtsAppKey, kDefaultTtsAppKey));
  request.AddUrlParam("task_id", taskId);
  request.AddUrlParam("token", token);
  request.AddUrlParam("request_id", requestId);
  std::string body;
  const int result = request.Get(
      Host(product, kKeySpeechDomain, kDefaultSpeechDomain) + "/rest/v1/tts/async", body);
  return result == 200 && ParseJson(body, reply);
}

StepResult MicrosoftTextConvertAudio(QV_SERVICE_IDENTITY, const std::string& ssml,
                                     const std::string& outputFormat,
                                     const std::wstring& outputPath, std::string& message) {
  SERVER_API_LOG(4, L"begin MicrosoftTextConvertAudio.");
  Json::Value reply;
  Json::Value data;
  if (const StepResult got =
          TokenData(VoiceMicrosoftToken(token, uid, product, channel, deviceNumber, reply), reply,
                    data, message);
      !got) {
    return got;
  }
  const std::string authorization = JsonGetString(data, "token", "");
  if (authorization.empty()) {
    message = kTokenEmpty;
    return StepResult::Failure(FailureCause::kBadAnswer);
  }
  HttpRequest request;
  request.Init();
  // The value is sent exactly as the token reply gives it, so any scheme word the header needs
  // must already be in it.
  request.AddHeader("Authorization", authorization);
  request.AddHeader("X-Microsoft-OutputFormat", SsmlOutputFormat(outputFormat));
  request.AddHeader("Content-Type", "application/ssml+xml");
  request.AddHeader("User-Agent", product);
  request.body = ssml;
  std::string body;
  const int result = request.Post(
      Host(product, kKeySsmlDomain, kDefaultSsmlDomain) + "/cognitiveservices/v1", body);
  // A 200 with an empty body holds no audio, so it goes to the failure path below and leaves the
  // output file unwritten.
  if (result == 200 && !body.empty()) {
    const StepResult written = WriteFileSayingWhy(outputPath, body);
    if (written) {
      SERVER_API_LOG(4, L"end MicrosoftTextConvertAudio.");
      return written;
    }
    // Nothing usable was written: the caller must not take the old or a missing file as the
    // result.
    SERVER_API_LOG(2, L"MicrosoftTextConvertAudio: the audio could not be written (%ls)",
                   FailureReasonText(written.cause).c_str());
    message = "保存音频文件失败！";
    return written;
  }
  std::vector<std::string> lines;
  request.GetResponseHeaders(lines);
  std::string report = body + "|";
  // The first header line is added only when there are at least two; otherwise the report ends at
  // the bar.
  if (lines.size() > 1) report += lines[0];
  ReportFailEvent("tts_fail", report);
  message = "接口请求失败！";
  // A 200 gets here only with an empty body. The exchange itself succeeded then, so the cause is
  // the answer, not the request's last failure.
  return StepResult::Failure(result == 200 ? FailureCause::kBadAnswer : request.LastFailureCause());
}
