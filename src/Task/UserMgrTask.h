#pragma once

#include "Task/UserMgrMsg.h"
#include "logic/BaseAsyncTask.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The six texts every account task carries from the logic manager's request.
struct RequestContext {
  std::string product;  // ApplicationData::channel
  std::string channel;  // ApplicationData::subChannel
  std::string loginToken;
  std::string userId;
  std::string deviceNumber;
  std::string callerTag;  // copied into the result unchanged
};

// "+" becomes a blank and "%" with two hexadecimal digits one byte; a "%" without them stays.
std::string UrlDecode(const std::string& text);

// What the account tasks share: the request context, and where their one message goes
// (MsgMgr::Instance() under the message's id by default).
class UserMgrTaskBase : public BaseAsyncTask {
 public:
  using Poster = std::function<void(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg)>;

  explicit UserMgrTaskBase(Poster poster) : _poster(std::move(poster)) {}
  void SetRequestContext(const RequestContext& context) { _context = context; }
  const RequestContext& GetRequestContext() const { return _context; }

 protected:
  // Marks the message as this task's final result and posts it.
  void PostResult(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg);
  // The service result as a message error code, with the reply's "msg".
  static void TakeOutcome(int serviceResult, const Json::Value& reply, BaseMsg& msg);

  RequestContext _context;

 private:
  Poster _poster;
};

class GetPhoneVerCodeTask : public UserMgrTaskBase {
 public:
  explicit GetPhoneVerCodeTask(Poster poster = {}) : UserMgrTaskBase(std::move(poster)) {}
  void SetPhone(const RequestContext& context, const std::string& phone);
  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

 private:
  std::string _phone;
};

class UserLoginTask : public UserMgrTaskBase {
 public:
  explicit UserLoginTask(Poster poster = {}) : UserMgrTaskBase(std::move(poster)) {}

  void SetPhoneLogin(const RequestContext& context, const std::string& phone,
                     const std::string& code, const std::string& keydid);
  void SetWeixinLogin(const RequestContext& context, const std::string& unionId,
                      const std::string& avatarUrl, const std::string& sex, const std::string& name,
                      const std::string& keydid);
  void SetQQLogin(const RequestContext& context, const std::string& unionId,
                  const std::string& avatarUrl, const std::string& sex, const std::string& name,
                  const std::string& keydid);
  void SetProfileRefresh(const RequestContext& context);

  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

  bool GetUserProfile(UserLoginMsg& msg);
  // The picture of the address, saved under its digest in `avatarDir`; path stays empty on
  // failure.
  bool DownloadAvatar(const std::string& address, std::wstring& path);

  // Seam: the store's picture folder by default.
  std::wstring avatarDir;

  bool _doLogin = true;
  int32_t _loginKind = 1;  // 1 phone and code, 3 WeChat, 4 QQ
  std::string _keydid;
  std::string _phone;
  std::string _code;
  std::string _unionId;
  std::string _avatarUrl;
  std::string _sex;
  std::string _name;

 private:
  void SetThirdParty(int32_t kind, const RequestContext& context, const std::string& unionId,
                     const std::string& avatarUrl, const std::string& sex, const std::string& name,
                     const std::string& keydid);
};

class UserLogoutTask : public UserMgrTaskBase {
 public:
  explicit UserLogoutTask(Poster poster = {}) : UserMgrTaskBase(std::move(poster)) {}
  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;
};

class GetThirdPartLoginInfoTask : public UserMgrTaskBase {
 public:
  explicit GetThirdPartLoginInfoTask(Poster poster = {}) : UserMgrTaskBase(std::move(poster)) {}
  void SetLoginKind(int32_t kind, const RequestContext& context);
  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

 private:
  int32_t _loginKind = 0;  // 1 WeChat, 2 QQ
};

class GetThirdPartLoginStatuTask : public UserMgrTaskBase {
 public:
  explicit GetThirdPartLoginStatuTask(Poster poster = {}) : UserMgrTaskBase(std::move(poster)) {}
  void SetScene(int32_t kind, const std::string& scene, const RequestContext& context);
  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

 private:
  int32_t _loginKind = 0;
  std::string _scene;
};

class CheckUserStatuTask : public UserMgrTaskBase {
 public:
  explicit CheckUserStatuTask(Poster poster = {}) : UserMgrTaskBase(std::move(poster)) {}
  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;
};
