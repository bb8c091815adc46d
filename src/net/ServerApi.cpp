/*
 * Builds the signed multipart request and judges its answer. RequestServerApi makes the time and
 * its signature, turns them and the caller's identity into header lines, adds the form fields with
 * a digest over them, performs the transfer and passes the outcome to the judging functions. The
 * helpers keep no state between calls, so an endpoint with another body shape can use the signing,
 * header and judging steps by themselves.
 */
#include "net/ServerApi.h"

#include <ctime>

#include "BuildConfig.h"
#include "base/CommonHelper.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/Md5.h"
#include "net/HttpMutilPartRequest.h"
#include "net/ServiceSettings.h"

std::string MakeTimesText() { return Int64ToString(static_cast<int64_t>(std::time(nullptr))); }

std::string MakeSign(const std::string& salt, const std::string& times) {
  return GetStringMd5(salt + times);
}

// times is written first because sign is made from it, and the two must go out as a pair: with
// salt "ab" and times "100", sign is the MD5 of "ab100".
void MakeTimesAndSign(const std::string& product, std::string& times, std::string& sign) {
  times = MakeTimesText();
  sign = MakeSign(GetServiceSetting(product, kKeySignSalt, kDefaultSignSalt), times);
}

std::string MakeSignText(const ServiceFields& fields) {
  std::string text;
  // The map sorts by name whatever order the caller wrote, so "to" = "en" and "from" = "zh" give
  // "&from=zh&to=en", with the leading "&" kept.
  for (const auto& [name, value] : fields) {
    text += "&" + name + "=" + value;
  }
  return text;
}

// Looks at the characters only, not at length or grouping, so an empty number passes.
bool IsValidDeviceNumber(const std::string& deviceNumber) {
  for (const char c : deviceNumber) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '-' && c != '{' && c != '}') return false;
  }
  return true;
}

ServiceHeaders MakeServiceHeaders(const std::string& channel, const std::string& token,
                                  const std::string& product, const std::string& uid,
                                  const std::string& deviceNumber, const std::string& times,
                                  const std::string& sign, bool withProduct) {
  ServiceHeaders headers;
  headers.emplace_back("DEVICE", "3");
  headers.emplace_back("VERSION", QV_PROGRAM_VERSION_A);
  if (withProduct) headers.emplace_back("PRODUCT", product);
  headers.emplace_back("CHANNEL", channel);
  headers.emplace_back("USERID", uid);
  if (IsValidDeviceNumber(deviceNumber)) {
    headers.emplace_back("DEVICENUMBER", deviceNumber);
  } else {
    // Only the length is logged, so the damaged bytes do not reach the log either.
    LOG_WARN(L"ServerApi: device number of %d bytes refused",
             static_cast<int>(deviceNumber.size()));
    headers.emplace_back("DEVICENUMBER", "");
  }
  if (!token.empty()) headers.emplace_back("TOKEN", token);
  headers.emplace_back("TIMES", times);
  headers.emplace_back("SIGN", sign);
  return headers;
}

int JudgeServiceReply(int httpResult, const std::string& body, Json::Value& reply,
                      bool codeAsInteger) {
  if (httpResult != 200) return kServiceHttpFailed;
  if (!ParseJson(body, reply)) return kServiceNotJson;
  // With codeAsInteger a missing "code" reads as 0 and so counts as a refusal, not as success.
  const int code =
      codeAsInteger ? JsonGetInt(reply, "code", 0) : StringToInt(JsonGetString(reply, "code", ""));
  return code == 1 ? kServiceOk : kServiceCodeNotOne;
}

ServiceAnswer JudgeServiceAnswer(int httpResult, FailureCause transferCause,
                                 const std::string& body, Json::Value& reply, bool codeAsInteger) {
  ServiceAnswer answer;
  answer.result = JudgeServiceReply(httpResult, body, reply, codeAsInteger);
  // On success or a refusal the cause stays kNone, whatever transferCause holds.
  if (answer.result == kServiceHttpFailed) answer.cause = transferCause;
  if (answer.result == kServiceNotJson) answer.cause = FailureCause::kBadAnswer;
  return answer;
}

ServiceAnswer RequestServerApi(const std::string& channel, const std::string& token,
                               const std::string& product, const std::string& uid,
                               const std::string& deviceNumber, const std::string& url,
                               const ServiceFields& fields, Json::Value& reply,
                               int timeoutSeconds) {
  HttpMutilPartRequest request;
  // The default answer is kServiceHttpFailed with kNone, so a failed Init looks like a failed
  // transfer without a cause.
  if (!request.Init()) return {};
  std::string times;
  std::string sign;
  MakeTimesAndSign(product, times, sign);
  for (const auto& [name, value] :
       MakeServiceHeaders(channel, token, product, uid, deviceNumber, times, sign, true)) {
    request.AddHeader(name, value);
  }
  request.AddFormFields(fields);
  // The digest covers the caller's fields alone, since "signstr" joins the form afterwards.
  const std::string signText = MakeSignText(fields);
  if (!signText.empty()) request.AddFormField("signstr", GetStringMd5(signText));
  request.url = url;
  request.method = "post";
  request.timeout = timeoutSeconds;
  request.SetRequestOptions();
  const int result = request.DoRequest();
  return JudgeServiceAnswer(result, request.LastFailureCause(), request.responseBody, reply, false);
}
