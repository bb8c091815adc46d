#pragma once

#include <json/value.h>

#include <string>

#include "net/ServerApi.h"

// One function per operation of the maker's web service. Each takes the identity of the
// caller (login token, user id, product, channel, device number), its own values and the reply
// object, and returns the ServiceResult of the signed request; the reply is read by the caller.
// Every one waits up to 300 s, except OfficeRead (30 s).

#define QV_SERVICE_IDENTITY                                                     \
  const std::string &token, const std::string &uid, const std::string &product, \
      const std::string &channel, const std::string &deviceNumber

int CheckSoftwareUpdate(QV_SERVICE_IDENTITY, Json::Value& reply);
int HomeSendCode(QV_SERVICE_IDENTITY, const std::string& phone, Json::Value& reply);
// keydid is left out of the form when empty.
int PcLoginByPhone(QV_SERVICE_IDENTITY, const std::string& phone, const std::string& code,
                   const std::string& keydid, Json::Value& reply);
int PcLoginByWeixin(QV_SERVICE_IDENTITY, const std::string& avatar, const std::string& name,
                    const std::string& sex, const std::string& unionId, const std::string& keydid,
                    Json::Value& reply);
int PcLoginByQQ(QV_SERVICE_IDENTITY, const std::string& avatar, const std::string& name,
                const std::string& sex, const std::string& unionId, const std::string& keydid,
                Json::Value& reply);
int HomeMyInfo(QV_SERVICE_IDENTITY, Json::Value& reply);
int PcGetQrCode(QV_SERVICE_IDENTITY, Json::Value& reply);
int PcQQCode(QV_SERVICE_IDENTITY, Json::Value& reply);
int PcWaitLoop(QV_SERVICE_IDENTITY, const std::string& state, Json::Value& reply);
int LoginLoginOut(QV_SERVICE_IDENTITY, Json::Value& reply);
// phone carries whatever contact text the user typed.
int MineFeedback(QV_SERVICE_IDENTITY, const std::string& content, const std::string& phone,
                 Json::Value& reply);
int HomeSingleCheck(QV_SERVICE_IDENTITY, Json::Value& reply);
int HomeBgMusic(QV_SERVICE_IDENTITY, Json::Value& reply);
int HomeVoiceTemplateNew(QV_SERVICE_IDENTITY, Json::Value& reply);
int HomeAcoustics(QV_SERVICE_IDENTITY, Json::Value& reply);
int HomeTextTemplate(QV_SERVICE_IDENTITY, Json::Value& reply);
int ClientGetSideInfo(QV_SERVICE_IDENTITY, Json::Value& reply);
int ClientGetAlertInfo(QV_SERVICE_IDENTITY, Json::Value& reply);
int MineUrlConfig(QV_SERVICE_IDENTITY, Json::Value& reply);
int HomeTranslation(QV_SERVICE_IDENTITY, const std::string& content, const std::string& from,
                    const std::string& to, Json::Value& reply);
int VoiceSynthetic(QV_SERVICE_IDENTITY, const ServiceFields& fields, Json::Value& reply);
// The document goes up as one file part named "word.doc" whatever its own name; documentPath
// is a native (UTF-8) path. "code" of the reply is read as an integer.
int OfficeRead(QV_SERVICE_IDENTITY, const std::string& documentPath, Json::Value& reply);
int VoiceGetKey(QV_SERVICE_IDENTITY, Json::Value& reply);
int VoiceGetToken(QV_SERVICE_IDENTITY, Json::Value& reply);
int VoiceOcrToken(QV_SERVICE_IDENTITY, Json::Value& reply);
int VoiceMicrosoftToken(QV_SERVICE_IDENTITY, Json::Value& reply);
