/*
 * Checks how service requests are signed and labelled, how replies are judged, and how the
 * settings behind them are read. The signing, header and reply cases mostly call functions on
 * fixed tables of input and result, while the settings cases write a real file through
 * service_test::WriteSettings and read it back through the getters. That file and its remembered
 * path are shared by the whole process, so a case that removes the file or redirects the path has
 * to put things back before it ends.
 */
#include "net/ServerApi.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <type_traits>

#include "BuildConfig.h"
#include "net/FileStamp.h"
#include "net/ServiceSettings.h"
#include "net/ServiceTestSupport.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace {

// An answer is read as a number only by naming its result, so its cause cannot be dropped
// unseen.
static_assert(!std::is_convertible_v<ServiceAnswer, int>);
// The check above rules out only implicit conversion; this one also rules out an explicit
// int(answer) or static_cast.
static_assert(!std::is_constructible_v<int, ServiceAnswer>);

// Keys are sorted by byte value, so "B" (0x42) comes before "a" (0x61). Each pair brings its own
// leading "&", which is why no fields give an empty text and a field with an empty value still
// gives "&content=". Separators inside a value are not escaped: "x&y=z" goes in as it is.
TEST(ServerApiSigning, SigningTextJoinsFieldsInKeyOrderUnencoded) {
  const struct {
    ServiceFields fields;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{{"type", "2"}, {"phone", "555"}}, "&phone=555&type=2"},
      {{{"content", ""}}, "&content="},
      {{{"b", "x&y=z"}, {"B", "1"}, {"a", "汉 字"}}, "&B=1&a=汉 字&b=x&y=z"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeSignText(c.fields), c.text);
}

TEST(ServerApiSigning, SignIsTheDigestOfSaltThenTimes) {
  // MD5("abc") split into salt "a" and time "bc": the other order gives another digest.
  EXPECT_EQ(MakeSign("a", "bc"), "900150983cd24fb0d6963f7d28e17f72");
  // Here the joined text is "bca", so swapping the two arguments cannot go unnoticed.
  EXPECT_NE(MakeSign("bc", "a"), MakeSign("a", "bc"));
}

// The time text cannot be predicted, so the case checks only that it is non-empty and all digits,
// then computes the signature again from the returned value and the salt in the file. A match
// shows that both outputs belong to the same moment and that the setting was used.
TEST(ServerApiSigning, TimesAndSignUseTheSaltSetting) {
  service_test::WriteSettings({{"sign_salt", "salt-from-file!"}});
  std::string times;
  std::string sign;
  MakeTimesAndSign(service_test::kProduct, times, sign);
  EXPECT_FALSE(times.empty());
  EXPECT_EQ(times.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(sign, MakeSign("salt-from-file!", times));
}

// The check concerns the characters, not the layout: hex digits of either case, braces and hyphens
// pass, even without the usual grouping, and so does an empty text. Space, CR, LF and other
// letters fail, since a line break inside a header value would start a header of its own.
TEST(ServerApiHeaders, DeviceNumberMustBeGuidText) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"", true},
      {"{0A1B2C3D-4E5F-6789-abcd-EF0123456789}", true},
      {"0a1b2c3d4e5f", true},
      {"{0A1B}\r\nTOKEN: stolen", false},
      {"0A1B 2C", false},
      {"xyz", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidDeviceNumber(c.text), c.valid) << c.text;
}

// An empty token drops the TOKEN line and withProduct = false drops the PRODUCT line, but a device
// number that fails the character check keeps its line with an empty value.
TEST(ServerApiHeaders, HeadersFollowTheServiceOrder) {
  using H = ServiceHeaders;
  // Taken from the build configuration, so the expected headers follow a version change without an
  // edit here.
  const std::string version = QV_PROGRAM_VERSION_A;
  const struct {
    const char* name;
    std::string token;
    std::string device;
    bool withProduct;
    H expected;
  } cases[] = {
      {"signed in", "tok", "{AB-12}", true,
       H{{"DEVICE", "3"},
         {"VERSION", version},
         {"PRODUCT", "qvdx"},
         {"CHANNEL", "ch"},
         {"USERID", "u1"},
         {"DEVICENUMBER", "{AB-12}"},
         {"TOKEN", "tok"},
         {"TIMES", "100"},
         {"SIGN", "s"}}},
      {"signed out: no token line", "", "{AB-12}", true,
       H{{"DEVICE", "3"},
         {"VERSION", version},
         {"PRODUCT", "qvdx"},
         {"CHANNEL", "ch"},
         {"USERID", "u1"},
         {"DEVICENUMBER", "{AB-12}"},
         {"TIMES", "100"},
         {"SIGN", "s"}}},
      {"document reading: no product line", "tok", "{AB-12}", false,
       H{{"DEVICE", "3"},
         {"VERSION", version},
         {"CHANNEL", "ch"},
         {"USERID", "u1"},
         {"DEVICENUMBER", "{AB-12}"},
         {"TOKEN", "tok"},
         {"TIMES", "100"},
         {"SIGN", "s"}}},
      {"damaged device id sent empty", "", "AB\r\nX: 1", true,
       H{{"DEVICE", "3"},
         {"VERSION", version},
         {"PRODUCT", "qvdx"},
         {"CHANNEL", "ch"},
         {"USERID", "u1"},
         {"DEVICENUMBER", ""},
         {"TIMES", "100"},
         {"SIGN", "s"}}},
  };
  for (const auto& c : cases) {
    // The arguments are in another order than the headers: the token is second here but comes
    // after DEVICENUMBER in the result.
    EXPECT_EQ(MakeServiceHeaders("ch", c.token, "qvdx", "u1", c.device, "100", "s", c.withProduct),
              c.expected)
        << c.name;
  }
}

// The checks run from the outside in. The status comes first, so 500 with a body of code 1 is
// still kServiceHttpFailed, and 98 with an empty body is not reported as kServiceNotJson. Then the
// body must parse, and last its code must be 1. Valid JSON without a usable code, such as the
// array [1,2], counts as kServiceCodeNotOne.
TEST(ServerApiReply, JudgementFollowsStatusBodyAndCode) {
  const struct {
    int http;
    const char* body;
    // Both 1 and "1" are accepted with either value of this flag.
    bool codeAsInteger;
    int result;
  } cases[] = {
      {200, R"({"code":1,"data":{}})", false, kServiceOk},
      {200, R"({"code":"1"})", false, kServiceOk},
      {200, R"({"code":2,"msg":"busy"})", false, kServiceCodeNotOne},
      {200, R"({"msg":"no code"})", false, kServiceCodeNotOne},
      {200, R"({"code":"x"})", false, kServiceCodeNotOne},
      {200, R"([1,2])", false, kServiceCodeNotOne},
      {200, "<html>", false, kServiceNotJson},
      {200, "", false, kServiceNotJson},
      {500, R"({"code":1})", false, kServiceHttpFailed},
      {98, "", false, kServiceHttpFailed},
      {200, R"({"code":"1"})", true, kServiceOk},
      {200, R"({"code":1})", true, kServiceOk},
      {200, R"({"code":0})", true, kServiceCodeNotOne},
  };
  for (const auto& c : cases) {
    Json::Value reply;
    EXPECT_EQ(JudgeServiceReply(c.http, c.body, reply, c.codeAsInteger), c.result)
        << c.http << " " << c.body;
  }
}

TEST(ServerApiReply, FailedTransferLeavesTheReplyAndAServiceRefusalKeepsItsMessage) {
  // Filled beforehand, so a write to it on the failed path would show.
  Json::Value reply("untouched");
  EXPECT_EQ(JudgeServiceReply(500, R"({"code":1})", reply, false), kServiceHttpFailed);
  EXPECT_EQ(reply.asString(), "untouched");
  // With status 200 the parsed body is handed over although the result is a refusal; callers can
  // take the service's message from it.
  EXPECT_EQ(JudgeServiceReply(200, R"({"code":5,"msg":"余额不足"})", reply, false),
            kServiceCodeNotOne);
  EXPECT_EQ(reply["msg"].asString(), "余额不足");
}

TEST(ServiceSettingsTest, EmptySettingsFallBackToBuiltInValues) {
  // The salt must be given as empty here, because WriteSettings otherwise fills in the test salt.
  // The OCR domain is left out altogether, so a missing line and an empty value are both shown to
  // give the built-in default.
  service_test::WriteSettings({{"api_domain", ""}, {"sign_salt", ""}});
  EXPECT_EQ(GetApiDomain(service_test::kProduct), kDefaultApiDomain);
  EXPECT_EQ(GetServiceSetting(service_test::kProduct, kKeySignSalt, kDefaultSignSalt),
            kDefaultSignSalt);
  EXPECT_EQ(GetServiceSetting(service_test::kProduct, kKeyOcrDomain, kDefaultOcrDomain),
            kDefaultOcrDomain);
}

// Root and path are joined without adding or removing a slash, so a root has to end in "/" itself:
// ".../api" with "home/sendcode" becomes ".../apihome/sendcode".
TEST(ServiceSettingsTest, RootIsReadOnEveryUseAndJoinedAsWritten) {
  service_test::WriteSettings({{"api_domain", "http://127.0.0.1:9/"}});
  EXPECT_EQ(MakeApiUrl(service_test::kProduct, "home/sendcode"),
            "http://127.0.0.1:9/home/sendcode");
  service_test::WriteSettings({{"api_domain", "http://127.0.0.1:9/api"}});
  EXPECT_EQ(MakeApiUrl(service_test::kProduct, "home/sendcode"),
            "http://127.0.0.1:9/apihome/sendcode");
}

// Settings are kept between reads while the file keeps its stamp. Each step changes the file
// and the very next read must see it: rewritten in place at the same size, again within the
// same tick of the file-system clock, replaced by another file, removed.
TEST(ServiceSettingsTest, EveryChangeOfTheFileCountsFromTheNextRead) {
  const std::string path = service_test::UrlIniPath().string();
  auto salt = [] {
    return GetServiceSetting(service_test::kProduct, kKeySignSalt, kDefaultSignSalt);
  };
  auto settle = [&path] {
    // A stamp from the current tick is never trusted; wait for one that is.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Giving up at the deadline is not a failure in itself; the reads that follow must return the
    // same values whether or not they were kept.
    while (!FileStamp::Of(path).IsSettled() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  const struct {
    const char* name;
    std::function<void()> change;
    // False after the second step, so that the third rewrite follows at once, while the stamp may
    // still be from the current tick. The values of the first three steps have equal lengths, so
    // the file size cannot give the change away.
    bool settleAfter;
    std::string salt;
    std::string bundle;
  } steps[] = {
      {"first values",
       [] {
         service_test::WriteSettings({{"sign_salt", "salt-1"}, {"ca_bundle", "/a.pem"}});
       },
       true, "salt-1", "/a.pem"},
      {"rewritten in place, same size",
       [] {
         service_test::WriteSettings({{"sign_salt", "salt-2"}, {"ca_bundle", "/b.pem"}});
       },
       false, "salt-2", "/b.pem"},
      {"again within the same tick",
       [] {
         service_test::WriteSettings({{"sign_salt", "salt-3"}, {"ca_bundle", "/c.pem"}});
       },
       true, "salt-3", "/c.pem"},
      {"replaced by another file",
       [&path] {
         // Only sign_salt is written, so the bundle of the step before, "/c.pem", must still be
         // there.
         platform::WritePrivateProfileString(std::string("Param"), "sign_salt", "salt-4", path);
       },
       true, "salt-4", "/c.pem"},
      {"removed", [&path] { std::filesystem::remove(path); }, false, kDefaultSignSalt, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // This first read comes straight after the change, with no wait: a value kept from the step
    // before would show up here.
    EXPECT_EQ(salt(), step.salt);
    EXPECT_EQ(GetCaBundleSetting(), step.bundle);
    // Read again: now possibly from what was kept.
    if (step.settleAfter) settle();
    EXPECT_EQ(salt(), step.salt);
    EXPECT_EQ(GetCaBundleSetting(), step.bundle);
  }
  // The last step removed the file; this puts the test values back for the cases that share it.
  service_test::WriteSettings({});
}

TEST(ServiceSettingsTest, PathIsRememberedWhateverProductComesLater) {
  // Called for its side effect: it points XDG_DATA_HOME at the test folder before a lookup can fix
  // the path.
  service_test::UrlIniPath();
  const std::wstring first = GetUrlIniPath(service_test::kProduct);
  EXPECT_EQ(GetUrlIniPath("other"), first);
  EXPECT_NE(first.find(L"/qvdxVuzad/Config/QvAudioUrl.ini"), std::wstring::npos);
}

// The path is fixed for the whole run: the case plays a run of its own, and the earlier cases'
// run (their settings folder and path) comes back after it.
TEST(ServiceSettingsTest, AnOverrideFileReplacesThePerUserOneForTheRun) {
  // Resolved before anything is redirected, so the last line has a path to compare with.
  const std::filesystem::path before = service_test::UrlIniPath();
  const testing_support::TempFolder folder;
  const std::filesystem::path file = folder.path() / "QvAudioUrl.ini";
  std::ofstream(file) << "[Param]\napi_domain=http://127.0.0.1:7/\nca_bundle=/tmp/ca.pem\n";
  // Without this the remembered path would be returned and the override variable would never be
  // looked at.
  ForgetUrlIniPathForTests();
  {
    // Both come back as they were, set or not.
    const testing_support::ScopedEnv overrideFile(kUrlIniOverrideVariable, file.string());
    const testing_support::ScopedEnv dataHome("XDG_DATA_HOME", (folder.path() / "data").string());
    EXPECT_EQ(GetCaBundleSetting(), "/tmp/ca.pem");
    EXPECT_EQ(GetApiDomain(service_test::kProduct), "http://127.0.0.1:7/");
    EXPECT_EQ(platform::WideToUtf8String(GetUrlIniPath("qvdx")), file.string());
    // The user's own folder is not even made.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "data"));
  }
  // Has to follow the closing brace: the environment is restored by then, so the next lookup finds
  // and remembers the ordinary path again instead of the override file.
  ForgetUrlIniPathForTests();
  EXPECT_EQ(platform::WideToUtf8String(GetUrlIniPath(service_test::kProduct)), before.string());
}

// Of 300 characters the first 259 come back; a value that is too long is cut, not refused or
// replaced by the default.
TEST(ServiceSettingsTest, ValuesAreCutToTheBufferSize) {
  service_test::WriteSettings({{"api_domain", std::string(300, 'a')}});
  EXPECT_EQ(GetApiDomain(service_test::kProduct), std::string(259, 'a'));
}

TEST(ServiceSettingsTest, OnlyHttpsRootsFromTheServiceAreAccepted) {
  const struct {
    const char* url;
    bool accepted;
  } cases[] = {
      {"https://api.example.com/", true},
      {"https://api.example.com:8443/v2/", true},
      {"http://api.example.com/", false},
      {"HTTPS://api.example.com/", false},
      {"https:///x/", false},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"https://a.example.com/\r\nx", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAcceptableApiDomain(c.url), c.accepted) << c.url;
}

}  // namespace
