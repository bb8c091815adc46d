#pragma once

#include <cstdint>
#include <string>

// One account that has signed in on this machine. Narrow texts are UTF-8. Shared between the
// holder and the windows that show it, on the UI thread only.
struct UserInfo {
  bool islogin = false;
  std::string id;
  std::string phone;
  // Kept as read and written back; the client never sets it.
  std::string pwd;
  std::string loginToken;
  int32_t loginType = 3;  // 0 to 4
  std::string wechatname;
  std::string qqname;
  // The value a file without the member gives, so a fresh account reads back unchanged.
  int32_t sex = 1;
  std::wstring avatrPath;
  std::string avatrUrl;
  int32_t state = 1;  // 1 normal, 2 locked
  int64_t createTime = 0;
  int64_t lastlogintime = 0;
};
