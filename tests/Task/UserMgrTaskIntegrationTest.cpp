/*
 * Runs the account tasks for login, logout, phone code, third-party login and status check against
 * a local web service, and checks how its replies turn into result messages. A test sets the reply
 * for a path, gives the task its request context and calls RunTask. That runs the task on the
 * test's own thread and returns the one message it posted. Where the request matters, the test
 * then reads the recorded calls back from the service.
 */
#include "Task/UserMgrTask.h"

#include "Task/TaskTestSupport.h"
#include "logic/MsgIds.h"
#include "net/ServiceTestSupport.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using standin::MakerWebService;
using standin::Reply;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// Holds the latest post and how many there were, so a second message shows in the count even
// though it overwrites the first.
struct UserPosted {
  uint32_t id = 0;
  std::shared_ptr<BaseMsg> msg;
  int count = 0;
};

class UserMgrTaskTest : public task_test::HttpTaskTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    // The service must be running before its root address is written as the API domain the tasks
    // will call.
    service_test::WriteSettings({{"api_domain", service.Root()}});
    // The old token and user id let tests tell values from a login reply apart from those passed
    // in. The tag is expected back in the result as callerTag.
    context = {service_test::kProduct,
               service_test::kChannel,
               "tok-old",
               "u-old",
               service_test::kDevice,
               "tag-7"};
  }
  UserMgrTaskBase::Poster Poster() {
    // Takes no lock, because RunTask calls Run directly and the post arrives on the same thread.
    return [this](uint32_t id, const std::shared_ptr<BaseMsg>& msg) {
      posted.id = id;
      posted.msg = msg;
      ++posted.count;
    };
  }
  // Msg has to be named by the caller and must be the type the task really posts, because the cast
  // at the end is unchecked. If nothing was posted, a blank Msg is returned so that the caller can
  // still read its fields.
  template <class Msg, class Task>
  std::shared_ptr<Msg> RunTask(Task& task) {
    task.taskId = 5;
    posted = {};
    TaskContext taskContext;
    task.Run(&taskContext);
    EXPECT_EQ(posted.count, 1);
    if (!posted.msg) return std::make_shared<Msg>();
    EXPECT_TRUE(posted.msg->isResult && posted.msg->isTaskFinish);
    EXPECT_EQ(posted.msg->taskId, 5);
    return std::static_pointer_cast<Msg>(posted.msg);
  }
  // Logs in by phone with a reply holding a new token and the given uid; an empty uid makes the
  // login fail. The reply for home/my-info must be set beforehand if the profile matters.
  std::shared_ptr<UserLoginMsg> Login(const std::string& uidInReply) {
    Json::Value data;
    data["token"] = "tok-new";
    data["uid"] = uidInReply;
    service.Succeed("pc/login", data);
    UserLoginTask task(Poster());
    task.avatarDir = images.wstr();
    task.SetPhoneLogin(context, "13800000000", "1234", "");
    return RunTask<UserLoginMsg>(task);
  }

  MakerWebService service;
  RequestContext context;
  UserPosted posted;
  TempFolder images;
};

// The four outcomes of a service call, as every account task reports them.
struct Outcome {
  const char* name;
  Reply reply;
  int32_t errorCode;
  const char* msg;
};
std::vector<Outcome> Outcomes() {
  // A refusal keeps the service's text, but its own code is replaced by -1: here -3 becomes -1,
  // and in the profile test -2 does too. Unreadable JSON and a server error get separate codes and
  // no text.
  return {{"success", MakerWebService::SuccessReply(Json::Value(Json::objectValue)), 0, "success"},
          {"service refusal", MakerWebService::FailureReply(-3, "too often"), -1, "too often"},
          {"not json", Reply::Status(200, "{oops"), TASK_ERR_DATA, ""},
          {"server error", Reply::Status(500, "boom"), TASK_ERR_NETWORK, ""}};
}

TEST_F(UserMgrTaskTest, PhoneCodeAndLogoutMapEachOutcome) {
  for (const Outcome& o : Outcomes()) {
    SCOPED_TRACE(o.name);
    service.Answer("home/sendcode", o.reply);
    service.Answer("login/login-out", o.reply);
    GetPhoneVerCodeTask code(Poster());
    code.SetPhone(context, "13800000000");
    auto sent = RunTask<GetPhoneVerCodeMsg>(code);
    EXPECT_EQ(posted.id, MSG_GET_PHONE_VER_CODE);
    EXPECT_EQ(sent->errorCode, o.errorCode);
    EXPECT_EQ(sent->isSuccess, o.errorCode == 0);
    EXPECT_EQ(sent->msg, o.msg);
    EXPECT_EQ(sent->callerTag, "tag-7");

    UserLogoutTask logout(Poster());
    logout.SetRequestContext(context);
    auto out = RunTask<UserLogoutMsg>(logout);
    EXPECT_EQ(posted.id, MSG_USER_LOGOUT);
    EXPECT_EQ(out->errorCode, o.errorCode);
    EXPECT_EQ(out->isSuccess, o.errorCode == 0);
  }
  // A code request is sent once even when the reply never comes back.
  service.Answer("home/sendcode", Reply::Close());
  GetPhoneVerCodeTask code(Poster());
  code.SetPhone(context, "13800000000");
  EXPECT_EQ(RunTask<GetPhoneVerCodeMsg>(code)->errorCode, TASK_ERR_NETWORK);
  // Four outcomes plus the closed connection make five calls, so neither the 500 nor the lost
  // reply was tried again.
  EXPECT_EQ(service.Calls("home/sendcode").size(), Outcomes().size() + 1);
}

TEST_F(UserMgrTaskTest, LoginReadsTheProfileWithTheNewTokenAndFetchesTheAvatar) {
  service.Handle("files/face.png",
                 [](const standin::ServiceCall&) { return Reply::Status(200, "PNGBYTES"); });
  Json::Value profile;
  profile["uid"] = "u-new";
  profile["phone"] = "13800000000";
  profile["nickname"] = "Mei";
  const std::string avatar = service.Root() + "files/face.png";
  // Encoded the way the service sends it.
  std::string encoded;
  for (char c : avatar) encoded += c == ':' ? "%3A" : c == '/' ? "%2F" : std::string(1, c);
  profile["avatar"] = encoded;
  profile["sex"] = 2;
  profile["is_lock"] = 2;
  // Too large for 32 bits, so it shows that the time is read as a 64-bit number.
  profile["register_time"] = Json::Int64(1700000000123);
  service.Succeed("home/my-info", profile);

  auto msg = Login("u-new");
  EXPECT_TRUE(msg->isSuccess && msg->hasProfile && msg->didLogin);
  EXPECT_EQ(msg->errorCode, 0);
  EXPECT_EQ(msg->loginToken, "tok-new");
  EXPECT_EQ(msg->uid, "u-new");
  EXPECT_EQ(msg->phone, "13800000000");
  EXPECT_EQ(msg->nickname, "Mei");
  EXPECT_EQ(msg->sex, 2);
  EXPECT_TRUE(msg->isLocked);
  EXPECT_EQ(msg->registerTime, 1700000000123);
  // The profile has no such field, and a missing time reads as 0.
  EXPECT_EQ(msg->lastLoginTime, 0);
  EXPECT_EQ(msg->avatarUrl, avatar);
  ASSERT_FALSE(msg->avatarPath.empty());
  EXPECT_EQ(ReadBytes(platform::WideToUtf8String(msg->avatarPath)), "PNGBYTES");
  const auto calls = service.Calls("home/my-info");
  ASSERT_EQ(calls.size(), 1u);
  // The context still holds tok-old and u-old, so these headers prove that the profile was asked
  // for with the login's new values.
  EXPECT_EQ(calls[0].Header("TOKEN"), "tok-new");
  EXPECT_EQ(calls[0].Header("USERID"), "u-new");
}

// Odd profile values are dropped one by one and don't fail the login: a phone of 12 digits becomes
// empty, while the 11-digit one in the test above is kept. Neither profile has is_lock, which
// reads as not locked.
TEST_F(UserMgrTaskTest, ProfileEdgeCases) {
  const struct {
    const char* name;
    Json::Value profile;
    std::string phone;
    bool locked;
  } cases[] = {
      {"twelve-digit phone",
       [] {
         Json::Value p;
         p["phone"] = "138000000001";
         return p;
       }(),
       "", false},
      {"wrong types",
       [] {
         Json::Value p;
         // An array, a text and a number stand where other types belong; reading them must give
         // defaults instead of throwing.
         p["phone"] = Json::Value(Json::arrayValue);
         p["sex"] = "x";
         p["avatar"] = 5;
         return p;
       }(),
       "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.Succeed("home/my-info", c.profile);
    auto msg = Login("u1");
    EXPECT_TRUE(msg->isSuccess && msg->hasProfile);
    EXPECT_EQ(msg->phone, c.phone);
    EXPECT_EQ(msg->isLocked, c.locked);
    EXPECT_TRUE(msg->avatarPath.empty());
  }
}

TEST_F(UserMgrTaskTest, LoginFailuresSkipTheProfile) {
  // A reply without a uid counts as bad data even though it carries a token.
  auto empty = Login("");
  EXPECT_FALSE(empty->isSuccess);
  EXPECT_EQ(empty->errorCode, TASK_ERR_DATA);
  service.Answer("pc/login", standin::JsonReply([] {
                   Json::Value v;
                   v["code"] = 1;
                   v["data"] = 42;  // a number where an object belongs
                   return v;
                 }()));
  UserLoginTask task(Poster());
  task.SetWeixinLogin(context, "union-1", "http://a/b.png", "2", "Mei", "");
  auto wrong = RunTask<UserLoginMsg>(task);
  EXPECT_FALSE(wrong->isSuccess);
  EXPECT_EQ(wrong->errorCode, TASK_ERR_DATA);
  EXPECT_TRUE(service.Calls("home/my-info").empty());
  // The WeChat login sends its values and the avatar encoded.
  const auto logins = service.Calls("pc/login");
  // The first call is the phone login with the empty uid, the second the WeChat login.
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[1].Field("union_id"), "union-1");
  EXPECT_EQ(logins[1].Field("avatar"), "http%3A%2F%2Fa%2Fb.png");
}

TEST_F(UserMgrTaskTest, ProfileFailureAfterLoginStillReportsTheLogin) {
  service.Fail("home/my-info", -2, "busy");
  auto msg = Login("u1");
  EXPECT_TRUE(msg->isSuccess);
  EXPECT_FALSE(msg->hasProfile);
  // The login stands, so isSuccess stays true while the code and text describe the failed profile
  // request.
  EXPECT_EQ(msg->errorCode, -1);
  EXPECT_EQ(msg->msg, "busy");
  EXPECT_EQ(msg->loginToken, "tok-new");

  UserLoginTask refresh(Poster());
  // A refresh makes no login, so the same profile failure now fails the whole task, and the token
  // is the one from the context.
  refresh.SetProfileRefresh(context);
  auto again = RunTask<UserLoginMsg>(refresh);
  EXPECT_FALSE(again->isSuccess || again->didLogin);
  EXPECT_EQ(again->loginToken, "tok-old");
}

TEST_F(UserMgrTaskTest, ThirdPartyPageAndPoll) {
  Json::Value page;
  page["url"] = "https://open.example/qr";
  service.Succeed("pc/get-qr-code", page);  // no "state"
  GetThirdPartLoginInfoTask info(Poster());
  info.SetLoginKind(1, context);
  auto noState = RunTask<GetThirdPartLoginInfoMsg>(info);
  EXPECT_FALSE(noState->isSuccess);
  EXPECT_EQ(noState->errorCode, TASK_ERR_DATA);
  page["state"] = "st-1";
  service.Succeed("pc/qq-code", page);
  // Kind 2 asks pc/qq-code where kind 1 asks pc/get-qr-code.
  GetThirdPartLoginInfoTask qq(Poster());
  qq.SetLoginKind(2, context);
  auto qqPage = RunTask<GetThirdPartLoginInfoMsg>(qq);
  EXPECT_TRUE(qqPage->isSuccess);
  EXPECT_EQ(qqPage->state, "st-1");
  EXPECT_EQ(qqPage->loginKind, 2);

  // Kind 1 reads sex and headimgurl, kind 2 reads gender_type and figureurl_qq and ignores sex.
  // The result is the number plus one as text: 1 gives "2", a missing value counts as 0 and gives
  // "1", and 2 gives "3".
  const struct {
    int kind;
    Json::Value data;
    const char* sex;
    const char* avatar;
  } polls[] = {
      {1,
       [] {
         Json::Value d;
         d["sex"] = 1;
         d["headimgurl"] = "wx.png";
         d["unionid"] = "U";
         return d;
       }(),
       "2", "wx.png"},
      {1, Json::Value(Json::objectValue), "1", ""},
      {2,
       [] {
         Json::Value d;
         d["gender_type"] = 2;
         d["sex"] = 9;
         d["figureurl_qq"] = "qq.png";
         return d;
       }(),
       "3", "qq.png"},
  };
  for (const auto& p : polls) {
    service.Succeed("pc/wait-loop", p.data);
    GetThirdPartLoginStatuTask poll(Poster());
    poll.SetScene(p.kind, "scene-9", context);
    auto msg = RunTask<GetThirdPartLoginStatuMsg>(poll);
    EXPECT_TRUE(msg->isSuccess);
    EXPECT_EQ(msg->sex, p.sex);
    EXPECT_EQ(msg->avatarUrl, p.avatar);
    EXPECT_EQ(msg->scene, "scene-9");
  }
  // The scene travels to the service under the name state.
  EXPECT_EQ(service.Calls("pc/wait-loop").back().Field("state"), "scene-9");
}

// A refusal is an answer here, so its code is passed on unchanged as statusCode. An unreachable
// service also reports success, with statusCode 0.
TEST_F(UserMgrTaskTest, StatusCheckNeverFails) {
  service.Fail("home/singlecheck", -6, "elsewhere");
  CheckUserStatuTask check(Poster());
  check.SetRequestContext(context);
  auto other = RunTask<CheckUserStatuMsg>(check);
  EXPECT_TRUE(other->isSuccess);
  EXPECT_EQ(other->statusCode, -6);
  EXPECT_EQ(posted.id, MSG_CHECK_USER_STATU);

  // Points the tasks at a port where nothing listens. SetUp writes the settings again for the next
  // test of this fixture.
  service_test::WriteSettings(
      {{"api_domain", "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort()) + "/"}});
  CheckUserStatuTask unreachable(Poster());
  unreachable.SetRequestContext(context);
  auto none = RunTask<CheckUserStatuMsg>(unreachable);
  EXPECT_TRUE(none->isSuccess);
  EXPECT_EQ(none->statusCode, 0);
}

// A plus becomes a space and hex digits may have either case. An escape that is cut short or not
// hex stays as it is, so "50%" comes back unchanged.
TEST(UrlDecode, Table) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"a%2Fb+c", "a/b c"}, {"%2f%41", "/A"}, {"50%", "50%"},
               {"%4", "%4"},         {"%zz1", "%zz1"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.in), c.out) << c.in;
}

}  // namespace
