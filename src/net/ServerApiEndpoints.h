#pragma once

#include <json/value.h>

#include <string>

#include "net/ServerApi.h"

// One function per operation of the maker's web service. Each takes the identity of the
// caller (login token, user id, product, channel, device number), its own values and the reply
// object, and returns the ServiceResult of the signed request with the cause of a failure; the
// reply is read by the caller.
// Every one waits up to 300 s, except OfficeRead (30 s).

#define QV_SERVICE_IDENTITY                                                     \
  const std::string &token, const std::string &uid, const std::string &product, \
      const std::string &channel, const std::string &deviceNumber

ServiceAnswer CheckSoftwareUpdate(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer HomeSendCode(QV_SERVICE_IDENTITY, const std::string& phone, Json::Value& reply);
// keydid is left out of the form when empty.
ServiceAnswer PcLoginByPhone(QV_SERVICE_IDENTITY, const std::string& phone, const std::string& code,
                             const std::string& keydid, Json::Value& reply);
ServiceAnswer PcLoginByWeixin(QV_SERVICE_IDENTITY, const std::string& avatar,
                              const std::string& name, const std::string& sex,
                              const std::string& unionId, const std::string& keydid,
                              Json::Value& reply);
ServiceAnswer PcLoginByQQ(QV_SERVICE_IDENTITY, const std::string& avatar, const std::string& name,
                          const std::string& sex, const std::string& unionId,
                          const std::string& keydid, Json::Value& reply);
ServiceAnswer HomeMyInfo(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer PcGetQrCode(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer PcQQCode(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer PcWaitLoop(QV_SERVICE_IDENTITY, const std::string& state, Json::Value& reply);
ServiceAnswer LoginLoginOut(QV_SERVICE_IDENTITY, Json::Value& reply);
// phone carries whatever contact text the user typed.
ServiceAnswer MineFeedback(QV_SERVICE_IDENTITY, const std::string& content,
                           const std::string& phone, Json::Value& reply);
ServiceAnswer HomeSingleCheck(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer HomeBgMusic(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer HomeVoiceTemplateNew(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer HomeAcoustics(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer HomeTextTemplate(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer ClientGetSideInfo(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer ClientGetAlertInfo(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer MineUrlConfig(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer HomeTranslation(QV_SERVICE_IDENTITY, const std::string& content,
                              const std::string& from, const std::string& to, Json::Value& reply);
ServiceAnswer VoiceSynthetic(QV_SERVICE_IDENTITY, const ServiceFields& fields, Json::Value& reply);
// The document goes up as one file part named "word.doc" whatever its own name; documentPath
// is a native (UTF-8) path. "code" of the reply is read as an integer.
ServiceAnswer OfficeRead(QV_SERVICE_IDENTITY, const std::string& documentPath, Json::Value& reply);
ServiceAnswer VoiceGetKey(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer VoiceGetToken(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer VoiceOcrToken(QV_SERVICE_IDENTITY, Json::Value& reply);
ServiceAnswer VoiceMicrosoftToken(QV_SERVICE_IDENTITY, Json::Value& reply);
