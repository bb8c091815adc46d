/*
 * Runs the account requests against the service: phone code, login, profile, logout, the WeChat
 * and QQ login page and its polling, and the login check. A setter stores the request context and
 * inputs, then Run takes a fresh message from MakeFailureMsg, makes the call, copies the outcome
 * into the message and hands it to PostResult. Most replies carry their payload under "data", and
 * a missing payload there becomes TASK_ERR_DATA. Login is the one task that chains requests, since
 * it reads the profile with the token it has just received.
 */
#include "Task/UserMgrTask.h"

#include "Task/DownloadFileNaming.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/Md5.h"
#include "logic/JsonGetValue.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "net/HttpRequest.h"
#include "net/ServerApiEndpoints.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

#include <string>

// Expands to the five leading arguments of the service calls, in the order those calls expect. It
// reads _context at the point of use, so a changed token or user id takes effect with the next
// request. It works only inside members of classes that have _context.
#define IDENTITY \
  _context.loginToken, _context.userId, _context.product, _context.channel, _context.deviceNumber

namespace {

constexpr int kAvatarTimeoutSeconds = 120;

// Returns -1 for a character that is not a hex digit, which lets UrlDecode test and convert with
// the same function.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UrlDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // A plus sign stands for a space in form encoding; a literal plus has to arrive as %2B.
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Both digits were checked in the condition, so the value lies in 0 to 255. "%2F" gives 2 *
      // 16 + 15 = 47, which is '/'. A broken or cut-off sequence such as "%zz" or a final "%4"
      // goes to the last branch and is copied unchanged.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      // Skips the two digits; the loop's own increment then steps past the percent sign.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Every result of these tasks leaves through here and is marked final, so a Run should call it
// exactly once and fill in the message beforehand.
void UserMgrTaskBase::PostResult(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg) {
  msg->taskId = taskId;
  msg->isResult = true;
  msg->isTaskFinish = true;
  if (_poster) {
    _poster(msgId, msg);
  } else {
    MsgMgr::Instance().PostMsg(msgId, msg);
  }
}

// Sets the text and the error code but not isSuccess, which each caller decides itself. A second
// call on the same message replaces both values, as happens when a login goes on to read the
// profile.
void UserMgrTaskBase::TakeOutcome(int serviceResult, const Json::Value& reply, BaseMsg& msg) {
  msg.msg = JsonGetString(reply, "msg", "");
  msg.errorCode = ServiceResultToTaskError(serviceResult);
}

// ---- phone code

void GetPhoneVerCodeTask::SetPhone(const RequestContext& context, const std::string& phone) {
  _context = context;
  _phone = phone;
}

// Run casts this message back to its concrete type without a check, so the type made here and the
// cast in Run must change together. The same holds for the other tasks below.
TaskFailureMsg GetPhoneVerCodeTask::MakeFailureMsg() {
  auto msg = std::make_shared<GetPhoneVerCodeMsg>();
  msg->callerTag = _context.callerTag;
  return {MSG_GET_PHONE_VER_CODE, msg};
}

void GetPhoneVerCodeTask::Run(TaskContext*) {
  LOG_INFO(L"start GetPhoneVerCodeTask");
  // The task's fresh message, as a failed run would also post it.
  auto msg = std::static_pointer_cast<GetPhoneVerCodeMsg>(MakeFailureMsg().msg);
  Json::Value reply;
  const int result = HomeSendCode(IDENTITY, _phone, reply).result;
  TakeOutcome(result, reply, *msg);
  msg->isSuccess = msg->errorCode == 0;
  if (!msg->isSuccess) {
    LOG_ERROR(L"GetPhoneVerCodeTask failed, result %d, error %d", result, msg->errorCode);
  }
  PostResult(MSG_GET_PHONE_VER_CODE, msg);
  LOG_INFO(L"end GetPhoneVerCodeTask");
}

// ---- login and profile

void UserLoginTask::SetPhoneLogin(const RequestContext& context, const std::string& phone,
                                  const std::string& code, const std::string& keydid) {
  _context = context;
  _doLogin = true;
  _loginKind = 1;
  _phone = phone;
  _code = code;
  _keydid = keydid;
}

// Shared by the WeChat and QQ setters, which differ only in the kind: 3 for WeChat and 4 for QQ.
// These numbers are not the 1 and 2 that the login page and poll tasks use for the same providers.
void UserLoginTask::SetThirdParty(int32_t kind, const RequestContext& context,
                                  const std::string& unionId, const std::string& avatarUrl,
                                  const std::string& sex, const std::string& name,
                                  const std::string& keydid) {
  _context = context;
  _doLogin = true;
  _loginKind = kind;
  _unionId = unionId;
  _avatarUrl = avatarUrl;
  _sex = sex;
  _name = name;
  _keydid = keydid;
}

void UserLoginTask::SetWeixinLogin(const RequestContext& context, const std::string& unionId,
                                   const std::string& avatarUrl, const std::string& sex,
                                   const std::string& name, const std::string& keydid) {
  SetThirdParty(3, context, unionId, avatarUrl, sex, name, keydid);
}

void UserLoginTask::SetQQLogin(const RequestContext& context, const std::string& unionId,
                               const std::string& avatarUrl, const std::string& sex,
                               const std::string& name, const std::string& keydid) {
  SetThirdParty(4, context, unionId, avatarUrl, sex, name, keydid);
}

// The context must already hold the token and user id of a login, because no login request is made
// on this path.
void UserLoginTask::SetProfileRefresh(const RequestContext& context) {
  _context = context;
  _doLogin = false;
}

TaskFailureMsg UserLoginTask::MakeFailureMsg() {
  auto msg = std::make_shared<UserLoginMsg>();
  // Tells the receiver whether a login was attempted or only a refresh, also when the run failed.
  msg->didLogin = _doLogin;
  msg->callerTag = _context.callerTag;
  return {MSG_USER_LOGIN, msg};
}

void UserLoginTask::Run(TaskContext*) {
  LOG_INFO(L"start UserLoginTask");
  // The task's fresh message, as a failed run would also post it.
  auto msg = std::static_pointer_cast<UserLoginMsg>(MakeFailureMsg().msg);
  if (!_doLogin) {
    // A refresh keeps the existing token, so it is copied into the message for the receiver; the
    // profile reply is not read for one.
    msg->loginToken = _context.loginToken;
    msg->uid = _context.userId;
    msg->hasProfile = GetUserProfile(*msg);
    msg->isSuccess = msg->hasProfile;
  } else {
    // The kind of login the user made, so the store does not record every login as a phone one.
    msg->loginType = _loginKind;
    Json::Value reply;
    // This value stands only when no request is made, which is the unknown-kind case.
    int result = kServiceCodeNotOne;
    switch (_loginKind) {
      case 1:
        result = PcLoginByPhone(IDENTITY, _phone, _code, _keydid, reply).result;
        break;
      case 3:
        // The avatar address contains characters such as ':' and '/' and is therefore encoded
        // before it is passed on. GetUserProfile decodes the address that comes back.
        result =
            PcLoginByWeixin(IDENTITY, UrlEncode(_avatarUrl), _name, _sex, _unionId, _keydid, reply)
                .result;
        break;
      case 4:
        result = PcLoginByQQ(IDENTITY, UrlEncode(_avatarUrl), _name, _sex, _unionId, _keydid, reply)
                     .result;
        break;
      default:
        LOG_ERROR(L"UserLoginTask unknown login kind %d", _loginKind);
        break;
    }
    TakeOutcome(result, reply, *msg);
    if (msg->errorCode == 0) {
      Json::Value data;
      if (!JsonGetValue("data", reply, data)) {
        msg->errorCode = TASK_ERR_DATA;
      } else {
        const std::string token = JsonGetString(data, "token", "");
        const std::string uid = JsonGetString(data, "uid", "");
        // A login without a token or user id cannot be used for further requests, so it counts as
        // bad data even though the service reported success.
        if (token.empty() || uid.empty()) {
          msg->errorCode = TASK_ERR_DATA;
        } else {
          // The new identity must be in _context before GetUserProfile runs, because IDENTITY
          // reads it from there. Otherwise the profile would be requested with the values from
          // before the login.
          _context.loginToken = token;
          _context.userId = uid;
          msg->loginToken = token;
          msg->uid = uid;
          msg->hasProfile = GetUserProfile(*msg);
          // The login succeeded whether or not the profile could be read; hasProfile carries that
          // second answer. After a failed profile request, errorCode and the text are those of the
          // profile request, so receivers should judge the login by isSuccess.
          msg->isSuccess = true;
        }
      }
    }
    if (!msg->isSuccess) {
      LOG_ERROR(L"UserLoginTask login kind %d failed, result %d, error %d", _loginKind, result,
                msg->errorCode);
    }
  }
  PostResult(MSG_USER_LOGIN, msg);
  LOG_INFO(L"end UserLoginTask");
}

// Used for both a refresh and a fresh login. It writes into the caller's message and returns false
// when the request fails or the reply has no "data" object; in both cases the profile fields are
// left as they were.
bool UserLoginTask::GetUserProfile(UserLoginMsg& msg) {
  Json::Value reply;
  const int result = HomeMyInfo(IDENTITY, reply).result;
  TakeOutcome(result, reply, msg);
  if (msg.errorCode != 0) {
    LOG_ERROR(L"UserLoginTask profile request failed, result %d", result);
    return false;
  }
  Json::Value data;
  if (!JsonGetValue("data", reply, data) || !data.isObject()) {
    LOG_ERROR(L"UserLoginTask profile reply has no data");
    msg.errorCode = TASK_ERR_DATA;
    return false;
  }
  msg.uid = JsonGetString(data, "uid", "");
  msg.phone = JsonGetString(data, "phone", "");
  // A number of any other length is dropped as a whole, so receivers see either 11 characters or
  // an empty text.
  if (msg.phone.size() != 11) msg.phone.clear();
  msg.nickname = JsonGetString(data, "nickname", "");
  msg.avatarUrl = UrlDecode(JsonGetString(data, "avatar", ""));
  // The return value is ignored on purpose of control flow: a picture that cannot be fetched
  // leaves avatarPath empty, and the profile still counts as read.
  if (!msg.avatarUrl.empty()) DownloadAvatar(msg.avatarUrl, msg.avatarPath);
  msg.sex = JsonGetInt(data, "sex", 0);
  // Only the value 2 means locked. A missing field reads as 1 and so as not locked.
  msg.isLocked = JsonGetInt(data, "is_lock", 1) == 2;
  msg.registerTime = JsonGetInt64(data, "register_time", 0);
  msg.lastLoginTime = JsonGetInt64(data, "last_login_time", 0);
  return true;
}

bool UserLoginTask::DownloadAvatar(const std::string& address, std::wstring& path) {
  // The address comes from the service: no local files, no other protocols.
  if (!IsFetchableUrl(address)) {
    LOG_ERROR(L"UserLoginTask refused the avatar address");
    return false;
  }
  HttpRequest request;
  if (!request.Init()) return false;
  request.timeout = kAvatarTimeoutSeconds;
  std::string body;
  const int status = request.Get(address, body);
  // An empty body is refused even with status 200, so no empty picture file is written.
  if (status != 200 || body.empty()) {
    LOG_ERROR(L"UserLoginTask avatar download failed, result %d", status);
    return false;
  }
  std::wstring folder = avatarDir.empty() ? GetStoreImageDir() : avatarDir;
  if (!folder.empty() && folder.back() != L'/') folder += L'/';
  // Naming the file by the MD5 of its address gives one address the same file each time and keeps
  // characters of the address out of the file name.
  path = folder + platform::Utf8ToWideString(GetStringMd5(address)) + L".png";
  if (!WriteStringToFile(path, body)) {
    LOG_ERROR(L"UserLoginTask could not save the avatar %ls", path.c_str());
    // The caller's path was set before writing, so it is cleared again to avoid pointing at a
    // picture that was not saved.
    path.clear();
    return false;
  }
  if (!RegularFileExists(path)) path.clear();
  return true;
}

// ---- logout

TaskFailureMsg UserLogoutTask::MakeFailureMsg() {
  auto msg = std::make_shared<UserLogoutMsg>();
  msg->callerTag = _context.callerTag;
  return {MSG_USER_LOGOUT, msg};
}

void UserLogoutTask::Run(TaskContext*) {
  LOG_INFO(L"start UserLogoutTask");
  // The task's fresh message, as a failed run would also post it.
  auto msg = std::static_pointer_cast<UserLogoutMsg>(MakeFailureMsg().msg);
  Json::Value reply;
  const int result = LoginLoginOut(IDENTITY, reply).result;
  TakeOutcome(result, reply, *msg);
  msg->isSuccess = msg->errorCode == 0;
  PostResult(MSG_USER_LOGOUT, msg);
  LOG_INFO(L"end UserLogoutTask");
}

// ---- WeChat and QQ login page

void GetThirdPartLoginInfoTask::SetLoginKind(int32_t kind, const RequestContext& context) {
  _loginKind = kind;
  _context = context;
}

TaskFailureMsg GetThirdPartLoginInfoTask::MakeFailureMsg() {
  auto msg = std::make_shared<GetThirdPartLoginInfoMsg>();
  msg->loginKind = _loginKind;
  msg->callerTag = _context.callerTag;
  return {MSG_GET_THIRD_PART_LOGIN_INFO, msg};
}

void GetThirdPartLoginInfoTask::Run(TaskContext*) {
  LOG_INFO(L"start GetThirdPartLoginInfoTask");
  // The task's fresh message, as a failed run would also post it.
  auto msg = std::static_pointer_cast<GetThirdPartLoginInfoMsg>(MakeFailureMsg().msg);
  Json::Value reply;
  // Kind 2 asks for the QQ page; any other value asks for the WeChat one.
  const int result =
      (_loginKind == 2 ? PcQQCode(IDENTITY, reply) : PcGetQrCode(IDENTITY, reply)).result;
  TakeOutcome(result, reply, *msg);
  if (msg->errorCode == 0) {
    Json::Value data;
    if (JsonGetValue("data", reply, data)) {
      msg->url = JsonGetString(data, "url", "");
      msg->state = JsonGetString(data, "state", "");
    }
    // The page address is needed to show the login and the state to identify it, so one without
    // the other is an error. A reply without "data" ends here too, since both texts are then still
    // empty.
    if (msg->url.empty() || msg->state.empty()) {
      LOG_ERROR(L"GetThirdPartLoginInfoTask reply without url or state");
      msg->errorCode = TASK_ERR_DATA;
    }
  }
  msg->isSuccess = msg->errorCode == 0;
  PostResult(MSG_GET_THIRD_PART_LOGIN_INFO, msg);
}

// ---- WeChat and QQ login poll

void GetThirdPartLoginStatuTask::SetScene(int32_t kind, const std::string& scene,
                                          const RequestContext& context) {
  _loginKind = kind;
  _scene = scene;
  _context = context;
}

TaskFailureMsg GetThirdPartLoginStatuTask::MakeFailureMsg() {
  auto msg = std::make_shared<GetThirdPartLoginStatuMsg>();
  msg->loginKind = _loginKind;
  // The scene goes back with each answer, so a receiver can match a poll to the login page it
  // belongs to.
  msg->scene = _scene;
  msg->callerTag = _context.callerTag;
  return {MSG_GET_THIRD_PART_LOGIN_STATU, msg};
}

void GetThirdPartLoginStatuTask::Run(TaskContext*) {
  LOG_INFO(L"start GetThirdPartLoginStatuTask");
  // The task's fresh message, as a failed run would also post it.
  auto msg = std::static_pointer_cast<GetThirdPartLoginStatuMsg>(MakeFailureMsg().msg);
  LOG_INFO(L" begin GetWeChatQrCodeScanStatu._scene=%ls",
           platform::Utf8ToWideString(_scene).c_str());
  Json::Value reply;
  const int result = PcWaitLoop(IDENTITY, _scene, reply).result;
  TakeOutcome(result, reply, *msg);
  if (msg->errorCode == 0) {
    Json::Value data;
    if (!JsonGetValue("data", reply, data)) {
      msg->errorCode = TASK_ERR_DATA;
    } else {
      // The two providers name the picture and gender fields differently, while nickname and
      // unionid are shared.
      const bool qq = _loginKind == 2;
      msg->avatarUrl = JsonGetString(data, qq ? "figureurl_qq" : "headimgurl", "");
      msg->nickname = JsonGetString(data, "nickname", "");
      // The code is shifted by one and sent as text: 0 or a missing field becomes "1", and 1
      // becomes "2".
      msg->sex = std::to_string(JsonGetInt(data, qq ? "gender_type" : "sex", 0) + 1);
      msg->unionId = JsonGetString(data, "unionid", "");
    }
  }
  msg->isSuccess = msg->errorCode == 0;
  PostResult(MSG_GET_THIRD_PART_LOGIN_STATU, msg);
}

// ---- second-device check

TaskFailureMsg CheckUserStatuTask::MakeFailureMsg() {
  auto msg = std::make_shared<CheckUserStatuMsg>();
  msg->callerTag = _context.callerTag;
  return {MSG_CHECK_USER_STATU, msg};
}

void CheckUserStatuTask::Run(TaskContext*) {
  // The task's fresh message, as a failed run would also post it.
  auto msg = std::static_pointer_cast<CheckUserStatuMsg>(MakeFailureMsg().msg);
  Json::Value reply;
  HomeSingleCheck(IDENTITY, reply);
  // The code itself is the answer here, so it is passed on unconverted and the message is marked
  // successful whatever its value. A reply without a code reads as 0 and is thus not mistaken for
  // -6, the value for a login that is no longer valid.
  msg->statusCode = JsonGetInt(reply, "code", 0);
  msg->isSuccess = true;
  msg->errorCode = 0;
  PostResult(MSG_CHECK_USER_STATU, msg);
}
