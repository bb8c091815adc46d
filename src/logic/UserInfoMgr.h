#pragma once

#include "logic/UserInfo.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

// The signed-in user and every account that signed in on this machine, most recent first,
// kept in the JSON file "UserInfo" of the per-user "UserInfo" folder. UI thread only.
class UserInfoMgr {
 public:
  using Clock = std::function<int64_t()>;  // seconds since 1970

  static UserInfoMgr& Instance();

  // The folder of the file; empty means the per-user "UserInfo" folder, found at each use.
  explicit UserInfoMgr(std::wstring folder = {});
  UserInfoMgr(const UserInfoMgr&) = delete;
  UserInfoMgr& operator=(const UserInfoMgr&) = delete;

  std::string GetUserId() const;
  std::string GetLoginToken() const;
  std::shared_ptr<UserInfo> GetUserInfo() const { return _curUserInfo; }
  const std::list<std::shared_ptr<UserInfo>>& GetUserInfoList() const { return _userInfoList; }

  // Reads the file. A file that exists but cannot be used is moved aside (".damaged") before
  // anything replaces it; when that fails, later saves leave it alone.
  bool Load();
  // Replaces the file atomically, readable by this user only. False when nothing was written.
  bool Save();
  bool Login(const std::string& id, const std::string& token, int32_t type);
  void UpdateUserInfo(const std::shared_ptr<UserInfo>& profile);
  // reason: 1 the user signed out, 2 the login was no longer valid. The token is dropped: a
  // signed-out account keeps no credential on disk.
  void Logout(int reason);

  std::wstring GetFilePath() const;
  void SetClock(Clock clock);

 private:
  void SetAsideDamagedFile(const std::wstring& path, const char* why);

  std::shared_ptr<UserInfo> _curUserInfo;
  std::list<std::shared_ptr<UserInfo>> _userInfoList;
  std::wstring _folder;
  Clock _clock;
  bool _saveBlocked = false;
};
