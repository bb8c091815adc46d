/*
 * Keeps the accounts known on this machine in a list and mirrors that list to a JSON array on
 * disk. Load fills the list through ReadAccount; Login, UpdateUserInfo and Logout change the
 * shared account objects in memory and then call Save, which writes the whole list again through
 * WriteAccount. The order carries meaning: Login moves its account to the front, and Load takes
 * only the first entry as the current user. A file that cannot be used is renamed first, and if
 * that fails, saving stays blocked.
 */
#include "logic/UserInfoMgr.h"

#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "platform/AtomicFile.h"
#include "platform/Unicode.h"

#include <json/value.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

// The file holds login tokens.
constexpr unsigned kFileMode = 0600;

std::shared_ptr<UserInfo> ReadAccount(const Json::Value& item) {
  const std::string id = JsonGetString(item, "id", "");
  const std::string token = JsonGetString(item, "loginToken", "");
  // A missing islogin counts as signed in, so an entry with an id but neither islogin nor a token
  // is dropped.
  const bool islogin = JsonGetBool("islogin", item, true);
  // Signing out drops the token but keeps the account listed; only an account that claims
  // to be signed in needs one.
  if (id.empty() || (token.empty() && islogin)) return nullptr;
  auto info = std::make_shared<UserInfo>();
  info->id = id;
  info->loginToken = token;
  info->islogin = islogin;
  info->lastlogintime = JsonGetInt64(item, "lastlogintime", 0);
  info->state = JsonGetInt(item, "state", -1);
  // A locked account must come back locked; anything unknown reads as 0.
  if (info->state != 0 && info->state != 1 && info->state != 2) info->state = 0;
  info->createTime = JsonGetInt64(item, "createTime", 0);
  info->phone = JsonGetString(item, "phone", "");
  info->pwd = JsonGetString(item, "pwd", "");
  info->wechatname = JsonGetString(item, "wechatname", "");
  info->qqname = JsonGetString(item, "qqname", "");
  info->sex = JsonGetInt(item, "sex", 1);
  // A missing type reads as 0 and is kept; one outside 0 to 4, such as 7, becomes 3.
  info->loginType = JsonGetInt(item, "loginType", 0);
  if (info->loginType < 0 || info->loginType > 4) info->loginType = 3;
  info->avatrUrl = JsonGetString(item, "avatrUrl", "");
  info->avatrPath = platform::Utf8ToWideString(JsonGetString(item, "avatrPath", ""));
  return info;
}

// An element dropped for its shape rather than for a missing sign-in.
bool IsDamagedAccount(const Json::Value& item) {
  // Tested first, because JsonCpp allows the lookup by key below only on an object or null.
  if (!item.isObject()) return true;
  for (const char* key : {"id", "loginToken"}) {
    const Json::Value& member = item[key];
    // A missing member reads as null and is not damage; ReadAccount decides whether the account
    // can do without it.
    if (member.isObject() || member.isArray() || member.isBool()) return true;
  }
  return false;
}

// The member names must match those in ReadAccount, otherwise a value is written but comes back as
// its default.
Json::Value WriteAccount(const UserInfo& info) {
  Json::Value item(Json::objectValue);
  item["islogin"] = info.islogin;
  item["lastlogintime"] = static_cast<Json::Int64>(info.lastlogintime);
  item["state"] = info.state;
  item["createTime"] = static_cast<Json::Int64>(info.createTime);
  item["loginToken"] = info.loginToken;
  item["id"] = info.id;
  item["phone"] = info.phone;
  item["pwd"] = info.pwd;
  item["wechatname"] = info.wechatname;
  item["qqname"] = info.qqname;
  item["sex"] = info.sex;
  item["loginType"] = info.loginType;
  item["avatrUrl"] = info.avatrUrl;
  item["avatrPath"] = platform::WideToUtf8String(info.avatrPath);
  return item;
}

}  // namespace

UserInfoMgr& UserInfoMgr::Instance() {
  static UserInfoMgr instance;
  return instance;
}

UserInfoMgr::UserInfoMgr(std::wstring folder)
    : _folder(std::move(folder)), _clock([] { return static_cast<int64_t>(std::time(nullptr)); }) {}

void UserInfoMgr::SetClock(Clock clock) { _clock = std::move(clock); }

std::wstring UserInfoMgr::GetFilePath() const {
  const std::wstring folder = _folder.empty() ? GetUserInfoDir() : _folder;
  // Without a folder there is no path: Load then finds no accounts and Save answers false.
  if (folder.empty()) return {};
  return folder + L"/UserInfo";
}

std::string UserInfoMgr::GetUserId() const { return _curUserInfo ? _curUserInfo->id : ""; }

std::string UserInfoMgr::GetLoginToken() const {
  return _curUserInfo ? _curUserInfo->loginToken : "";
}

void UserInfoMgr::SetAsideDamagedFile(const std::wstring& path, const char* why) {
  const std::filesystem::path from(platform::WideToUtf8String(path));
  std::filesystem::path to = from;
  to += ".damaged";
  std::error_code error;
  // Tries UserInfo.damaged, then UserInfo.damaged1 up to UserInfo.damaged99, so files set aside
  // earlier are kept. If all of these are taken, the last name is used all the same.
  for (int n = 1; std::filesystem::exists(to, error) && n < 100; ++n) {
    to = from;
    to += ".damaged" + std::to_string(n);
  }
  std::filesystem::rename(from, to, error);
  if (error) {
    // Saving now would destroy the only copy of the accounts.
    _saveBlocked = true;
    LOG_ERROR(L"user file %ls unusable (%hs) and not movable: %hs; it is left alone", path.c_str(),
              why, error.message().c_str());
    return;
  }
  LOG_WARN(L"user file %ls unusable (%hs); kept as %ls", path.c_str(), why,
           platform::Utf8ToWideString(to.string()).c_str());
}

// Every path answers true, since a missing or unusable file just means no accounts. Entries are
// appended without clearing the list, so call it once, before any Login; a second call would list
// each account twice.
bool UserInfoMgr::Load() {
  const std::wstring path = GetFilePath();
  if (path.empty()) return true;
  const std::string utf8Path = platform::WideToUtf8String(path);
  std::error_code error;
  if (!std::filesystem::exists(utf8Path, error)) return true;
  std::string text;
  if (!std::filesystem::is_regular_file(utf8Path, error) || !ReadFileToString(text, path)) {
    SetAsideDamagedFile(path, "cannot be read");
    return true;
  }
  if (text.empty()) return true;
  Json::Value root;
  if (!ParseJson(text, root)) {
    SetAsideDamagedFile(path, "not JSON");
    return true;
  }
  // Save writes the text null for an empty list, so this is a normal file without accounts.
  if (root.isNull()) return true;
  if (!root.isArray()) {
    SetAsideDamagedFile(path, "not a list of accounts");
    return true;
  }
  bool damaged = false;
  for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
    const Json::Value& item = root[i];
    damaged = damaged || IsDamagedAccount(item);
    std::shared_ptr<UserInfo> info = ReadAccount(item);
    if (!info) continue;
    // The index is the place in the file, not in the list: if entry 0 is dropped or signed out,
    // nobody is current, even when entry 1 has islogin set. The flag alone does not decide,
    // because Login leaves it set on the account that was current before.
    if (i == 0 && info->islogin) _curUserInfo = info;
    _userInfoList.push_back(info);
  }
  if (damaged) {
    // What could be read is used; the original stays beside it for whoever wants the rest.
    const std::filesystem::path from(utf8Path);
    std::filesystem::path to = from;
    to += ".damaged";
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    LOG_WARN(L"user file %ls holds unusable accounts; a copy is kept", path.c_str());
  }
  return true;
}

bool UserInfoMgr::Save() {
  const std::wstring path = GetFilePath();
  if (path.empty() || _saveBlocked) {
    LOG_ERROR(L"user information not saved");
    return false;
  }
  Json::Value root(Json::arrayValue);
  for (const auto& info : _userInfoList) {
    // ReadAccount would drop an account without an id, so it is not written.
    if (!info->id.empty()) root.append(WriteAccount(*info));
  }
  const std::string text = root.empty() ? std::string("null") : JsonToString(root);
  if (!platform::WriteFileAtomically(platform::WideToUtf8String(path), text, kFileMode)) {
    LOG_ERROR(L"user information not saved to %ls", path.c_str());
    return false;
  }
  return true;
}

bool UserInfoMgr::Login(const std::string& id, const std::string& token, int32_t type) {
  if (id.empty() || token.empty()) return false;
  std::shared_ptr<UserInfo> current;
  for (auto it = _userInfoList.begin(); it != _userInfoList.end(); ++it) {
    if ((*it)->id == id) {
      // A known account is reused, so its phone, names and avatar survive a new sign-in. With the
      // list A, B, C, a login of C gives C, A, B. The loop must end after the erase, which
      // invalidates the iterator.
      current = *it;
      _userInfoList.erase(it);
      break;
    }
  }
  if (!current) {
    current = std::make_shared<UserInfo>();
    current->id = id;
  }
  _curUserInfo = current;
  _userInfoList.push_front(current);
  current->loginType = type;
  current->islogin = true;
  current->lastlogintime = _clock();
  current->loginToken = token;
  Save();
  return true;
}

void UserInfoMgr::UpdateUserInfo(const std::shared_ptr<UserInfo>& profile) {
  if (!profile || !_curUserInfo || profile->id != _curUserInfo->id) return;
  // Copies into the existing object instead of replacing it, so the list and every holder of
  // GetUserInfo's pointer see the change. The check above drops a profile of another account, such
  // as one that arrives after a switch of users. The members islogin, loginType and pwd are left
  // as they are.
  UserInfo& current = *_curUserInfo;
  current.phone = profile->phone;
  current.wechatname = profile->wechatname;
  current.qqname = profile->qqname;
  current.sex = profile->sex;
  current.state = profile->state;
  current.createTime = profile->createTime;
  current.lastlogintime = profile->lastlogintime;
  current.avatrUrl = profile->avatrUrl;
  current.avatrPath = profile->avatrPath;
  // A token already held wins; the profile's token only fills an empty one.
  if (current.loginToken.empty() && !profile->loginToken.empty()) {
    current.loginToken = profile->loginToken;
  }
  Save();
}

void UserInfoMgr::Logout(int reason) {
  if (!_curUserInfo) return;
  LOG_INFO(L"user signed out, reason %d", reason);
  // The list shares this object, so Save writes the account without its token, and the account
  // stays listed after the current pointer is dropped.
  _curUserInfo->islogin = false;
  _curUserInfo->loginToken.clear();
  Save();
  _curUserInfo = nullptr;
}
