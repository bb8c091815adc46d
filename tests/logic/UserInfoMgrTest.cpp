/*
 * Checks how the account list is loaded from a JSON file, changed by sign-in, sign-out and profile
 * updates, and written back. The tests work in temporary folders, and the fixture's manager has a
 * fixed clock. After a change they look at the list in memory, at the raw file, or at a second
 * UserInfoMgr on the same folder, which stands for a restart. The signed-in account is the first
 * of the list, and a file that can't be read properly is moved aside before a new one takes its
 * place.
 */
#include "logic/UserInfoMgr.h"

#include "net/NetTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <json/value.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "base/JsonHelper.h"

namespace {

using net_test::LogCapture;
using testing_support::ReadBytes;
using testing_support::TempFolder;

constexpr int64_t kNow = 1'700'000'000;

class UserInfoMgrTest : public ::testing::Test {
 protected:
  UserInfoMgrTest() : _users(_folder.wstr()) {
    // A fixed time lets the tests compare lastlogintime exactly.
    _users.SetClock([] { return kNow; });
  }

  std::filesystem::path File() const { return _folder.path() / "UserInfo"; }
  std::filesystem::path Damaged() const { return _folder.path() / "UserInfo.damaged"; }
  Json::Value Stored() const {
    Json::Value root;
    // A missing or unreadable file fails the test here without stopping it; an ASSERT can't be
    // used in a function that returns a value.
    EXPECT_TRUE(ParseJson(ReadBytes(File()), root));
    return root;
  }
  std::vector<std::string> ListedIds() const {
    std::vector<std::string> ids;
    for (const auto& info : _users.GetUserInfoList()) ids.push_back(info->id);
    return ids;
  }

  LogCapture _log;
  // The folder must be declared before the manager, because members are built in this order and
  // the manager takes its path from it.
  TempFolder _folder;
  UserInfoMgr _users;
};

struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // none: no file
  std::string current;              // id of the signed-in account, empty for nobody
  std::vector<std::string> listed;
  bool setAside;  // the original is kept beside as "UserInfo.damaged"
};

TEST_F(UserInfoMgrTest, LoadTable) {
  // Being signed in depends on the position in the file, not in the resulting list: when the first
  // entry is dropped, the next one is listed but signed out. An entry that counts as signed in
  // without a token is dropped, while a signed-out one needs no token. One bad element is enough
  // to have the whole file kept aside, though the good entries are still listed.
  const LoadCase cases[] = {
      {"no file", std::nullopt, "", {}, false},
      {"empty file", "", "", {}, false},
      {"no accounts", "null", "", {}, false},
      {"first without islogin is signed in", R"([{"id":"a","loginToken":"t"}])", "a", {"a"}, false},
      {"first signed out", R"([{"id":"a","loginToken":"t","islogin":false}])", "", {"a"}, false},
      {"signed out without a token is listed",
       R"([{"id":"a","islogin":false},{"id":"b","loginToken":"","islogin":false}])",
       "",
       {"a", "b"},
       false},
      {"only the first can be signed in",
       R"([{"id":"a","islogin":true},{"id":"b","loginToken":"t","islogin":true}])",
       "",
       {"b"},
       false},
      {"number as id", R"([{"id":12,"loginToken":"t"}])", "12", {"12"}, false},
      {"truncated", R"([{"id":"a","loginToken":"t")", "", {}, true},
      {"not JSON", "<html>", "", {}, true},
      {"object instead of a list", R"({"id":"a","loginToken":"t"})", "", {}, true},
      {"elements of the wrong type",
       R"([7,{"id":{"x":1},"loginToken":"t"},{"id":"c","loginToken":"t"}])",
       "",
       {"c"},
       true},
  };
  for (const LoadCase& c : cases) {
    // Each case gets its own folder, so a file set aside by one case can't be mistaken for the
    // result of the next.
    TempFolder folder;
    if (c.file) folder.Write("UserInfo", *c.file);
    UserInfoMgr users(folder.wstr());
    // Load answers true even for a damaged file, so its result doesn't tell whether accounts were
    // lost.
    EXPECT_TRUE(users.Load()) << c.name;
    EXPECT_EQ(users.GetUserId(), c.current) << c.name;
    std::vector<std::string> listed;
    for (const auto& info : users.GetUserInfoList()) listed.push_back(info->id);
    EXPECT_EQ(listed, c.listed) << c.name;
    const auto damaged = folder.path() / "UserInfo.damaged";
    EXPECT_EQ(std::filesystem::exists(damaged), c.setAside) << c.name;
    if (c.setAside) {
      // The file set aside must hold the original bytes, so nothing is lost by the repair.
      EXPECT_EQ(ReadBytes(damaged), *c.file) << c.name;
    }
  }
}

// Values out of range are replaced on load: login types 7 and -1 both become 3, and state 5
// becomes 0. A missing sex becomes 1, but an explicit 0 stays, and a number written as text is
// accepted.
TEST_F(UserInfoMgrTest, MemberRulesOnLoad) {
  struct Case {
    const char* json;
    int32_t loginType;
    int32_t state;
    int32_t sex;
  } cases[] = {
      {R"({"loginType":7,"state":1})", 3, 1, 1},
      {R"({})", 0, 0, 1},
      {R"({"loginType":4,"state":2,"sex":"2"})", 4, 2, 2},
      {R"({"loginType":-1,"state":5,"sex":0})", 3, 0, 0},
  };
  for (const auto& c : cases) {
    Json::Value item;
    ASSERT_TRUE(ParseJson(c.json, item));
    // The id and token are added so that the entry passes the load rules and counts as signed in;
    // otherwise GetUserInfo would give null.
    item["id"] = "a";
    item["loginToken"] = "t";
    Json::Value root(Json::arrayValue);
    root.append(item);
    TempFolder folder;
    folder.Write("UserInfo", JsonToString(root));
    UserInfoMgr users(folder.wstr());
    users.Load();
    ASSERT_TRUE(users.GetUserInfo()) << c.json;
    EXPECT_EQ(users.GetUserInfo()->loginType, c.loginType) << c.json;
    EXPECT_EQ(users.GetUserInfo()->state, c.state) << c.json;
    EXPECT_EQ(users.GetUserInfo()->sex, c.sex) << c.json;
  }
}

TEST_F(UserInfoMgrTest, DamagedFileIsKeptAsideWhenTheNextLoginSaves) {
  _folder.Write("UserInfo", "[{\"id\":\"a\",\"loginTok");
  _users.Load();
  // The login writes a new file under the usual name. The cut-off text must already be aside by
  // then, or this save would overwrite the only copy.
  ASSERT_TRUE(_users.Login("b", "tb", 1));
  EXPECT_EQ(ReadBytes(Damaged()), "[{\"id\":\"a\",\"loginTok");
  EXPECT_EQ(Stored()[0]["id"].asString(), "b");
  EXPECT_EQ(_log.Count(L"kept as"), 1);
}

TEST_F(UserInfoMgrTest, LoginMovesAKnownAccountToTheFrontAndKeepsItsProfile) {
  ASSERT_TRUE(_users.Login("a", "t1", 1));
  auto profile = std::make_shared<UserInfo>();
  profile->id = "a";
  profile->phone = "13800000000";
  profile->qqname = "q";
  // The profile is matched by id with the signed-in account, so this has to happen before "b"
  // signs in.
  _users.UpdateUserInfo(profile);
  ASSERT_TRUE(_users.Login("b", "t2", 3));
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"b", "a"}));
  // The existing record is moved and not replaced: the phone number stays, while token, login type
  // and time are renewed.
  ASSERT_TRUE(_users.Login("a", "t3", 4));
  EXPECT_EQ(ListedIds(), (std::vector<std::string>{"a", "b"}));
  const auto current = _users.GetUserInfo();
  EXPECT_EQ(current->phone, "13800000000");
  EXPECT_EQ(current->loginToken, "t3");
  EXPECT_EQ(current->loginType, 4);
  EXPECT_EQ(current->lastlogintime, kNow);
  EXPECT_TRUE(current->islogin);

  // No Save was called, so what a second manager reads shows that Login writes the file itself.
  UserInfoMgr reread(_folder.wstr());
  reread.Load();
  EXPECT_EQ(reread.GetUserId(), "a");
  EXPECT_EQ(reread.GetLoginToken(), "t3");
  EXPECT_EQ(reread.GetUserInfoList().size(), 2u);
}

// Both calls are refused before anything is stored, so not even an empty file appears.
TEST_F(UserInfoMgrTest, LoginWithoutIdOrTokenChangesNothing) {
  EXPECT_FALSE(_users.Login("a", "", 1));
  EXPECT_FALSE(_users.Login("", "t", 1));
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(_users.GetUserId().empty());
}

TEST_F(UserInfoMgrTest, SavingNoAccountsWritesNull) {
  EXPECT_TRUE(_users.Save());
  // Load accepts this text as an empty list, so a file saved without accounts isn't taken for a
  // damaged one.
  EXPECT_EQ(ReadBytes(File()), "null");
}

TEST_F(UserInfoMgrTest, FileIsOneCompactLineReadableByTheUserOnly) {
  // An older file readable by others is tightened by the next save.
  _folder.Write("UserInfo", "null");
  ::chmod(File().c_str(), 0644);
  ASSERT_TRUE(_users.Login("a", "secret", 1));
  struct stat info {};
  ASSERT_EQ(::stat(File().c_str(), &info), 0);
  // The mask drops the file type from the mode and leaves the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = ReadBytes(File());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  // Searching backwards from position 0 can only match at the very start, so this tests how the
  // text begins.
  EXPECT_NE(text.rfind("[{", 0), std::string::npos);
  // No temporary file is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(_folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(UserInfoMgrTest, SignOutDropsTheTokenAndKeepsTheAccount) {
  ASSERT_TRUE(_users.Login("a", "secret", 1));
  // This reference outlives the sign-out and shows that the same object is marked signed out and
  // later found again.
  const auto account = _users.GetUserInfo();
  _users.Logout(1);
  EXPECT_EQ(_users.GetUserInfo(), nullptr);
  EXPECT_TRUE(_users.GetLoginToken().empty());
  EXPECT_FALSE(account->islogin);
  EXPECT_EQ(ListedIds(), std::vector<std::string>{"a"});
  // The whole text is searched, so the token can't be left behind under any member.
  EXPECT_EQ(ReadBytes(File()).find("secret"), std::string::npos);
  EXPECT_FALSE(Stored()[0]["islogin"].asBool());
  // The next start still lists it, signed out and without a token.
  UserInfoMgr next(_folder.wstr());
  ASSERT_TRUE(next.Load());
  EXPECT_EQ(next.GetUserInfo(), nullptr);
  ASSERT_EQ(next.GetUserInfoList().size(), 1u);
  EXPECT_EQ(next.GetUserInfoList().front()->id, "a");
  EXPECT_FALSE(next.GetUserInfoList().front()->islogin);
  EXPECT_TRUE(next.GetUserInfoList().front()->loginToken.empty());
  // Signing in again finds the account.
  ASSERT_TRUE(_users.Login("a", "new", 1));
  EXPECT_EQ(_users.GetUserInfo(), account);
  // Nobody signed in: nothing to do.
  _users.Logout(1);
  _users.Logout(2);
}

TEST_F(UserInfoMgrTest, ProfileOfAnotherAccountChangesNothing) {
  ASSERT_TRUE(_users.Login("a", "t", 1));
  const std::string before = ReadBytes(File());
  // With the file gone, any save would create it again, so its absence below proves that neither
  // update wrote anything.
  std::filesystem::remove(File());
  auto other = std::make_shared<UserInfo>();
  other->id = "b";
  other->phone = "1";
  _users.UpdateUserInfo(other);
  _users.UpdateUserInfo(nullptr);
  EXPECT_FALSE(std::filesystem::exists(File()));
  EXPECT_TRUE(_users.GetUserInfo()->phone.empty());
}

// The profile comes with its own token, login type and password, and none of them reaches the
// signed-in account. State, names, times, sex and avatar path are taken over.
TEST_F(UserInfoMgrTest, ProfileMergeKeepsIdentityAndFillsOnlyAMissingToken) {
  ASSERT_TRUE(_users.Login("a", "t", 2));
  auto profile = std::make_shared<UserInfo>();
  profile->id = "a";
  profile->pwd = "p";
  profile->loginToken = "other";
  profile->loginType = 0;
  profile->state = 2;
  profile->sex = 2;
  profile->createTime = 5;
  profile->lastlogintime = 6;
  profile->wechatname = "w";
  profile->avatrUrl = "https://x/a.png";
  profile->avatrPath = L"/home/用户/头像.png";
  _users.UpdateUserInfo(profile);
  const auto current = _users.GetUserInfo();
  EXPECT_EQ(current->loginToken, "t");
  EXPECT_EQ(current->loginType, 2);
  EXPECT_TRUE(current->pwd.empty());
  EXPECT_EQ(current->state, 2);

  // The locked state and the non-ASCII avatar path survive a restart.
  UserInfoMgr reread(_folder.wstr());
  reread.Load();
  ASSERT_TRUE(reread.GetUserInfo());
  EXPECT_EQ(reread.GetUserInfo()->state, 2);
  EXPECT_EQ(reread.GetUserInfo()->avatrPath, L"/home/用户/头像.png");
  EXPECT_EQ(reread.GetUserInfo()->wechatname, "w");
  EXPECT_EQ(reread.GetUserInfo()->createTime, 5);
  // The profile's 6 replaces the time set by Login, so a profile update can move the last login
  // time backwards.
  EXPECT_EQ(reread.GetUserInfo()->lastlogintime, 6);
  EXPECT_EQ(reread.GetUserInfo()->sex, 2);
}

TEST_F(UserInfoMgrTest, UnwritableFolderIsReportedAndMemoryStaysChanged) {
  // The folder doesn't exist, so the file can't be written. Login still answers true because the
  // account is signed in in memory; only the result of Save shows the failed write.
  UserInfoMgr users(_folder.Wide("missing/folder"));
  EXPECT_TRUE(users.Login("a", "t", 1));
  EXPECT_EQ(users.GetUserId(), "a");
  EXPECT_FALSE(users.Save());
}

TEST_F(UserInfoMgrTest, FolderInPlaceOfTheFileIsMovedAside) {
  // A directory under the file's name would block every save. Load moves it aside like a damaged
  // file, which lets the login write a regular file there.
  std::filesystem::create_directory(File());
  _users.Load();
  EXPECT_TRUE(std::filesystem::is_directory(Damaged()));
  EXPECT_TRUE(_users.Login("a", "t", 1));
  EXPECT_TRUE(std::filesystem::is_regular_file(File()));
}

}  // namespace
