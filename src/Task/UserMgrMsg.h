#pragma once

#include "logic/BaseMsg.h"

#include <cstdint>
#include <string>

// Result messages of the account tasks. Every one is a final result.

// MSG_GET_PHONE_VER_CODE and MSG_USER_LOGOUT.
struct GetPhoneVerCodeMsg : BaseMsg {
  std::string callerTag;
};
struct UserLogoutMsg : BaseMsg {
  std::string callerTag;
};

// MSG_USER_LOGIN: a login with the profile read after it, or a profile refresh.
struct UserLoginMsg : BaseMsg {
  std::string loginToken;
  int32_t loginType = 1;
  bool didLogin = false;
  bool hasProfile = false;
  std::string uid;
  std::string phone;  // kept only when it has exactly 11 characters
  std::string nickname;
  std::string qqName;
  int32_t sex = 0;
  bool isLocked = false;
  int64_t registerTime = 0;
  int64_t lastLoginTime = 0;
  std::string avatarUrl;
  std::wstring avatarPath;
  std::string callerTag;
};

// MSG_GET_THIRD_PART_LOGIN_INFO: the WeChat (1) or QQ (2) login page and its state text.
struct GetThirdPartLoginInfoMsg : BaseMsg {
  int32_t loginKind = 0;
  std::string state;
  std::string url;
  std::string callerTag;
};

// MSG_GET_THIRD_PART_LOGIN_STATU: one poll of such a login.
struct GetThirdPartLoginStatuMsg : BaseMsg {
  int32_t loginKind = 0;
  std::string avatarUrl;
  std::string nickname;
  std::string sex;  // the provider's code plus one, as text
  std::string unionId;
  std::string scene;
  std::string callerTag;
};

// MSG_CHECK_USER_STATU: the service's "code" for the login; -6 means it is no longer valid.
struct CheckUserStatuMsg : BaseMsg {
  int32_t statusCode = 0;
  std::string callerTag;
};
