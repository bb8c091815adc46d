/*
 * Maps each operation of the web service to its path and form fields. Nearly all go through Call,
 * which adds the service root and the time-out and leaves signing, transfer and judging to
 * RequestServerApi. OfficeRead builds its own request instead, because it uploads a file and its
 * headers and reading of "code" differ. The identity travels through two macros that must agree on
 * parameter names and order. No state is held here, and the reply object belongs to the caller.
 */
#include "net/ServerApiEndpoints.h"

#include "base/Md5.h"
#include "net/HttpMutilPartRequest.h"
#include "net/ServiceSettings.h"

#include <cstdlib>

namespace {

constexpr int kEndpointTimeout = 300;

// An unset setting reaches atoi as "" and gives 0, which is out of range and so means 300. "20"
// gives 20, while "0", "-5" and "301" all give 300.
int EndpointTimeout(const std::string& product) {
  const int seconds = std::atoi(GetServiceSetting(product, kKeyApiTimeout, "").c_str());
  return seconds >= 1 && seconds <= kEndpointTimeout ? seconds : kEndpointTimeout;
}

// RequestServerApi takes channel and token first, another order than QV_SERVICE_IDENTITY. All five
// are strings, so the compiler would not notice a swap; keep the names matched when either list
// changes.
ServiceAnswer Call(QV_SERVICE_IDENTITY, const char* path, const ServiceFields& fields,
                   Json::Value& reply) {
  return RequestServerApi(channel, token, product, uid, deviceNumber, MakeApiUrl(product, path),
                          fields, reply, EndpointTimeout(product));
}

// The form field carries the same device number as the header, so a refused one is empty in
// both.
std::string FormDeviceNumber(const std::string& deviceNumber) {
  return IsValidDeviceNumber(deviceNumber) ? deviceNumber : std::string();
}

// Shared form of the two third-party logins, which differ only in type. The values are copied into
// the map, which sorts them by name, so the order written here does not affect the signed text.
ServiceFields ThirdPartyLoginFields(const std::string& deviceNumber, const std::string& avatar,
                                    const std::string& name, const std::string& sex,
                                    const std::string& unionId, const std::string& keydid,
                                    const char* type) {
  ServiceFields fields{
      {"avatar", avatar},   {"device", "3"}, {"device_number", FormDeviceNumber(deviceNumber)},
      {"name", name},       {"sex", sex},    {"type", type},
      {"union_id", unionId}};
  // An absent field also stays out of the text behind "signstr", whereas an empty one would add
  // "&keydid=" to it.
  if (!keydid.empty()) fields["keydid"] = keydid;
  return fields;
}

// The key is looked up on each call, so a changed setting counts from the next request.
ServiceFields ApiKeyFields(const std::string& product) {
  return {{"apikey", GetServiceSetting(product, kKeyClientApiKey, kDefaultClientApiKey)}};
}

}  // namespace

// Expands to the parameter names that QV_SERVICE_IDENTITY declares, so it works only inside a
// function declared with that macro, and both must keep the same order.
#define QV_PASS_IDENTITY token, uid, product, channel, deviceNumber

// Without fields MakeSignText gives an empty text and no "signstr" is sent; the caller is then
// identified by the header lines alone. The same holds for the other calls below that pass {}.
ServiceAnswer CheckSoftwareUpdate(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "mine/check-version", {}, reply);
}

ServiceAnswer HomeSendCode(QV_SERVICE_IDENTITY, const std::string& phone, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/sendcode", {{"phone", phone}}, reply);
}

// Shares the path "pc/login" with the third-party logins; type "1" together with phone and code
// marks this form, where the others send "3" or "4" with a union_id.
ServiceAnswer PcLoginByPhone(QV_SERVICE_IDENTITY, const std::string& phone, const std::string& code,
                             const std::string& keydid, Json::Value& reply) {
  ServiceFields fields{{"code", code},
                       {"device", "3"},
                       {"device_number", FormDeviceNumber(deviceNumber)},
                       {"phone", phone},
                       {"type", "1"}};
  if (!keydid.empty()) fields["keydid"] = keydid;
  return Call(QV_PASS_IDENTITY, "pc/login", fields, reply);
}

// Type "3" is what tells this login from PcLoginByQQ, whose fields are otherwise the same.
ServiceAnswer PcLoginByWeixin(QV_SERVICE_IDENTITY, const std::string& avatar,
                              const std::string& name, const std::string& sex,
                              const std::string& unionId, const std::string& keydid,
                              Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/login",
              ThirdPartyLoginFields(deviceNumber, avatar, name, sex, unionId, keydid, "3"), reply);
}

ServiceAnswer PcLoginByQQ(QV_SERVICE_IDENTITY, const std::string& avatar, const std::string& name,
                          const std::string& sex, const std::string& unionId,
                          const std::string& keydid, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/login",
              ThirdPartyLoginFields(deviceNumber, avatar, name, sex, unionId, keydid, "4"), reply);
}

ServiceAnswer HomeMyInfo(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/my-info", {}, reply);
}

ServiceAnswer PcGetQrCode(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/get-qr-code", {}, reply);
}

ServiceAnswer PcQQCode(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/qq-code", {}, reply);
}

// Makes a single Call and returns its answer; there is no loop here, so asking again with the same
// state is up to the caller.
ServiceAnswer PcWaitLoop(QV_SERVICE_IDENTITY, const std::string& state, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/wait-loop", {{"state", state}}, reply);
}

// Only tells the service; the token is a const reference, so forgetting it is left to the caller.
ServiceAnswer LoginLoginOut(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "login/login-out", {}, reply);
}

// Both fields are sent even when empty, and phone is passed on unchecked.
ServiceAnswer MineFeedback(QV_SERVICE_IDENTITY, const std::string& content,
                           const std::string& phone, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "mine/feedback", {{"content", content}, {"phone", phone}}, reply);
}

ServiceAnswer HomeSingleCheck(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/singlecheck", {}, reply);
}

ServiceAnswer HomeBgMusic(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/bg-music", {}, reply);
}

ServiceAnswer HomeVoiceTemplateNew(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/voice-template-new", {}, reply);
}

// The capital "A" belongs to the path, which is joined to the root exactly as spelled.
ServiceAnswer HomeAcoustics(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/Acoustics", {}, reply);
}

ServiceAnswer HomeTextTemplate(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/text-template", {}, reply);
}

ServiceAnswer ClientGetSideInfo(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "client/get-side-info", {}, reply);
}

ServiceAnswer ClientGetAlertInfo(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "client/get-alert-info", {}, reply);
}

ServiceAnswer MineUrlConfig(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "mine/url-config", {}, reply);
}

// The signed text follows the map's order: content "Hi", from "en" and to "zh" give
// "&content=Hi&from=en&to=zh".
ServiceAnswer HomeTranslation(QV_SERVICE_IDENTITY, const std::string& content,
                              const std::string& from, const std::string& to, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/translation",
              {{"content", content}, {"from", from}, {"to", to}}, reply);
}

// The caller supplies the whole form; its names and values go into the signed text unchanged, so
// nothing is added or checked here.
ServiceAnswer VoiceSynthetic(QV_SERVICE_IDENTITY, const ServiceFields& fields, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/synthetic", fields, reply);
}

ServiceAnswer OfficeRead(QV_SERVICE_IDENTITY, const std::string& documentPath, Json::Value& reply) {
  HttpMutilPartRequest request;
  if (!request.Init()) return {};
  std::string times;
  std::string sign;
  MakeTimesAndSign(product, times, sign);
  // The last argument leaves out the PRODUCT line, although product still selects the salt and the
  // service root.
  for (const auto& [name, value] :
       MakeServiceHeaders(channel, token, product, uid, deviceNumber, times, sign, false)) {
    request.AddHeader(name, value);
  }
  request.AddFormFile("file", documentPath, "file", "word.doc");
  std::string body;
  // No "signstr" is added, as there are no text fields to sign. EndpointTimeout is not applied
  // either, so the api_timeout setting has no effect on this call.
  const int result = request.Post(MakeApiUrl(product, "office/read"), body);
  // The true makes "code" be read through the integer getter, unlike in RequestServerApi.
  return JudgeServiceAnswer(result, request.LastFailureCause(), body, reply, true);
}

ServiceAnswer VoiceGetKey(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/getkey", ApiKeyFields(product), reply);
}

ServiceAnswer VoiceGetToken(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/get-token", {}, reply);
}

// Sends the same single field as VoiceGetKey and VoiceMicrosoftToken; only the path differs.
ServiceAnswer VoiceOcrToken(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/ocr-token", ApiKeyFields(product), reply);
}

ServiceAnswer VoiceMicrosoftToken(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/microsoft-token", ApiKeyFields(product), reply);
}
