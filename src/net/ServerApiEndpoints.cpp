#include "net/ServerApiEndpoints.h"

#include "base/Md5.h"
#include "net/HttpMutilPartRequest.h"
#include "net/ServiceSettings.h"

namespace {

constexpr int kEndpointTimeout = 300;

int Call(QV_SERVICE_IDENTITY, const char* path, const ServiceFields& fields, Json::Value& reply) {
  return RequestServerApi(channel, token, product, uid, deviceNumber, MakeApiUrl(product, path),
                          fields, reply, kEndpointTimeout);
}

// The form field carries the same device number as the header, so a refused one is empty in
// both.
std::string FormDeviceNumber(const std::string& deviceNumber) {
  return IsValidDeviceNumber(deviceNumber) ? deviceNumber : std::string();
}

ServiceFields ThirdPartyLoginFields(const std::string& deviceNumber, const std::string& avatar,
                                    const std::string& name, const std::string& sex,
                                    const std::string& unionId, const std::string& keydid,
                                    const char* type) {
  ServiceFields fields{
      {"avatar", avatar},   {"device", "3"}, {"device_number", FormDeviceNumber(deviceNumber)},
      {"name", name},       {"sex", sex},    {"type", type},
      {"union_id", unionId}};
  if (!keydid.empty()) fields["keydid"] = keydid;
  return fields;
}

ServiceFields ApiKeyFields(const std::string& product) {
  return {{"apikey", GetServiceSetting(product, kKeyClientApiKey, kDefaultClientApiKey)}};
}

}  // namespace

#define QV_PASS_IDENTITY token, uid, product, channel, deviceNumber

int CheckSoftwareUpdate(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "mine/check-version", {}, reply);
}

int HomeSendCode(QV_SERVICE_IDENTITY, const std::string& phone, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/sendcode", {{"phone", phone}}, reply);
}

int PcLoginByPhone(QV_SERVICE_IDENTITY, const std::string& phone, const std::string& code,
                   const std::string& keydid, Json::Value& reply) {
  ServiceFields fields{{"code", code},
                       {"device", "3"},
                       {"device_number", FormDeviceNumber(deviceNumber)},
                       {"phone", phone},
                       {"type", "1"}};
  if (!keydid.empty()) fields["keydid"] = keydid;
  return Call(QV_PASS_IDENTITY, "pc/login", fields, reply);
}

int PcLoginByWeixin(QV_SERVICE_IDENTITY, const std::string& avatar, const std::string& name,
                    const std::string& sex, const std::string& unionId, const std::string& keydid,
                    Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/login",
              ThirdPartyLoginFields(deviceNumber, avatar, name, sex, unionId, keydid, "3"), reply);
}

int PcLoginByQQ(QV_SERVICE_IDENTITY, const std::string& avatar, const std::string& name,
                const std::string& sex, const std::string& unionId, const std::string& keydid,
                Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/login",
              ThirdPartyLoginFields(deviceNumber, avatar, name, sex, unionId, keydid, "4"), reply);
}

int HomeMyInfo(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/my-info", {}, reply);
}

int PcGetQrCode(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/get-qr-code", {}, reply);
}

int PcQQCode(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/qq-code", {}, reply);
}

int PcWaitLoop(QV_SERVICE_IDENTITY, const std::string& state, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "pc/wait-loop", {{"state", state}}, reply);
}

int LoginLoginOut(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "login/login-out", {}, reply);
}

int MineFeedback(QV_SERVICE_IDENTITY, const std::string& content, const std::string& phone,
                 Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "mine/feedback", {{"content", content}, {"phone", phone}}, reply);
}

int HomeSingleCheck(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/singlecheck", {}, reply);
}

int HomeBgMusic(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/bg-music", {}, reply);
}

int HomeVoiceTemplateNew(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/voice-template-new", {}, reply);
}

int HomeAcoustics(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/Acoustics", {}, reply);
}

int HomeTextTemplate(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/text-template", {}, reply);
}

int ClientGetSideInfo(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "client/get-side-info", {}, reply);
}

int ClientGetAlertInfo(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "client/get-alert-info", {}, reply);
}

int MineUrlConfig(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "mine/url-config", {}, reply);
}

int HomeTranslation(QV_SERVICE_IDENTITY, const std::string& content, const std::string& from,
                    const std::string& to, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "home/translation",
              {{"content", content}, {"from", from}, {"to", to}}, reply);
}

int VoiceSynthetic(QV_SERVICE_IDENTITY, const ServiceFields& fields, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/synthetic", fields, reply);
}

int OfficeRead(QV_SERVICE_IDENTITY, const std::string& documentPath, Json::Value& reply) {
  HttpMutilPartRequest request;
  if (!request.Init()) return kServiceHttpFailed;
  std::string times;
  std::string sign;
  MakeTimesAndSign(product, times, sign);
  for (const auto& [name, value] :
       MakeServiceHeaders(channel, token, product, uid, deviceNumber, times, sign, false)) {
    request.AddHeader(name, value);
  }
  request.AddFormFile("file", documentPath, "file", "word.doc");
  std::string body;
  const int result = request.Post(MakeApiUrl(product, "office/read"), body);
  return JudgeServiceReply(result, body, reply, true);
}

int VoiceGetKey(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/getkey", ApiKeyFields(product), reply);
}

int VoiceGetToken(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/get-token", {}, reply);
}

int VoiceOcrToken(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/ocr-token", ApiKeyFields(product), reply);
}

int VoiceMicrosoftToken(QV_SERVICE_IDENTITY, Json::Value& reply) {
  return Call(QV_PASS_IDENTITY, "voice/microsoft-token", ApiKeyFields(product), reply);
}
