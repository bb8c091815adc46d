/*
 * Calls the service endpoint functions against a local web service and checks what they send and
 * how they judge the reply. The fixture starts that service and writes its address to the
 * settings, from which the endpoints take their root. One table lists the endpoints, and two tests
 * run through it: one for success with path, headers, signature and fields, one for a refusal. The
 * remaining tests cover reply codes, the time-out, missing or damaged identity values, the
 * settings and the document upload.
 */
#include <gtest/gtest.h>

#include <functional>

#include "BuildConfig.h"
#include "net/NetTestSupport.h"
#include "net/ServerApiEndpoints.h"
#include "net/ServiceTestSupport.h"
#include "service/MakerWebService.h"

namespace {

using service_test::kChannel;
using service_test::kDevice;
using service_test::kProduct;
using standin::MakerWebService;
using standin::Reply;
using ServerNames = std::vector<std::string>;

constexpr char kToken[] = "tok-1";
constexpr char kUid[] = "u-9";

// Expands to the five leading arguments the endpoint functions share, in the order token, user,
// product, channel, device. RequestServerApi takes the same values in another order, so this macro
// must not be used there.
#define SERVER_IDENTITY kToken, kUid, kProduct, kChannel, kDevice

class ServiceEndpointTest : public net_test::HttpTest {
 protected:
  // The service has to run before its root can be written to the settings. If the start fails, the
  // assertion ends the set-up and GoogleTest skips the test body.
  void SetUp() override {
    ASSERT_TRUE(_service.Start());
    service_test::WriteSettings({{"api_domain", _service.Root()}});
  }

  MakerWebService _service;
};

struct EndpointCase {
  // Serves twice: it selects the answer the service prepares, and it is the path the recorded call
  // must have.
  const char* path;
  std::function<ServiceAnswer(Json::Value&)> call;
  // Sorted by name, which is the order the fields go out in. Empty means that no form fields are
  // sent, and then no signstr either.
  ServerNames fields;  // text parts as sent, without "signstr"
  // Only the values worth checking are listed; the names in fields are checked in full.
  std::map<std::string, std::string> values = {};
};

std::vector<EndpointCase> EndpointCases() {
  // The endpoints that send this key take no argument for it, so the table can only compare the
  // sent field with the value the service expects.
  const std::string apikey = standin::kTestClientApiKey;
  return {
      {"mine/check-version",
       [](Json::Value& r) { return CheckSoftwareUpdate(SERVER_IDENTITY, r); },
       {}},
      {"home/sendcode",
       [](Json::Value& r) { return HomeSendCode(SERVER_IDENTITY, "13800000000", r); },
       {"phone"},
       {{"phone", "13800000000"}}},
      {"pc/login",
       [](Json::Value& r) { return PcLoginByPhone(SERVER_IDENTITY, "13800000000", "4321", "", r); },
       {"code", "device", "device_number", "phone", "type"},
       {{"code", "4321"}, {"device", "3"}, {"device_number", kDevice}, {"type", "1"}}},
      {"pc/login",
       [](Json::Value& r) {
         // With "kd" the field keydid appears between device_number and phone. The case before
         // passes an empty string, and the field is then left out entirely instead of being sent
         // empty.
         return PcLoginByPhone(SERVER_IDENTITY, "13800000000", "4321", "kd", r);
       },
       {"code", "device", "device_number", "keydid", "phone", "type"},
       {{"keydid", "kd"}, {"phone", "13800000000"}}},
      {"pc/login",
       [](Json::Value& r) {
         // The three kinds of login share one path and differ in the type field: 1 by phone, 3
         // here and 4 for QQ. The empty argument before the reply leaves keydid out again.
         return PcLoginByWeixin(SERVER_IDENTITY, "http://a/x.png", "名", "1", "U1", "", r);
       },
       {"avatar", "device", "device_number", "name", "sex", "type", "union_id"},
       {{"avatar", "http://a/x.png"},
        {"name", "名"},
        {"sex", "1"},
        {"type", "3"},
        {"union_id", "U1"}}},
      {"pc/login",
       [](Json::Value& r) { return PcLoginByQQ(SERVER_IDENTITY, "av", "n", "2", "Q1", "kd", r); },
       {"avatar", "device", "device_number", "keydid", "name", "sex", "type", "union_id"},
       {{"type", "4"}, {"union_id", "Q1"}, {"keydid", "kd"}}},
      {"home/my-info", [](Json::Value& r) { return HomeMyInfo(SERVER_IDENTITY, r); }, {}},
      {"pc/get-qr-code", [](Json::Value& r) { return PcGetQrCode(SERVER_IDENTITY, r); }, {}},
      {"pc/qq-code", [](Json::Value& r) { return PcQQCode(SERVER_IDENTITY, r); }, {}},
      {"pc/wait-loop",
       [](Json::Value& r) { return PcWaitLoop(SERVER_IDENTITY, "scene-5", r); },
       {"state"},
       {{"state", "scene-5"}}},
      {"login/login-out", [](Json::Value& r) { return LoginLoginOut(SERVER_IDENTITY, r); }, {}},
      {"mine/feedback",
       [](Json::Value& r) { return MineFeedback(SERVER_IDENTITY, "很好 & fine", "qq 123", r); },
       {"content", "phone"},
       {{"content", "很好 & fine"}, {"phone", "qq 123"}}},
      {"home/singlecheck", [](Json::Value& r) { return HomeSingleCheck(SERVER_IDENTITY, r); }, {}},
      {"home/bg-music", [](Json::Value& r) { return HomeBgMusic(SERVER_IDENTITY, r); }, {}},
      {"home/voice-template-new",
       [](Json::Value& r) { return HomeVoiceTemplateNew(SERVER_IDENTITY, r); },
       {}},
      {"home/Acoustics", [](Json::Value& r) { return HomeAcoustics(SERVER_IDENTITY, r); }, {}},
      {"home/text-template",
       [](Json::Value& r) { return HomeTextTemplate(SERVER_IDENTITY, r); },
       {}},
      {"client/get-side-info",
       [](Json::Value& r) { return ClientGetSideInfo(SERVER_IDENTITY, r); },
       {}},
      {"client/get-alert-info",
       [](Json::Value& r) { return ClientGetAlertInfo(SERVER_IDENTITY, r); },
       {}},
      {"mine/url-config", [](Json::Value& r) { return MineUrlConfig(SERVER_IDENTITY, r); }, {}},
      {"home/translation",
       [](Json::Value& r) { return HomeTranslation(SERVER_IDENTITY, "你好", "zh", "en", r); },
       {"content", "from", "to"},
       {{"content", "你好"}, {"from", "zh"}, {"to", "en"}}},
      {"voice/synthetic",
       [](Json::Value& r) {
         // Passed as text, voice, format, the fields go out as format, text, voice.
         return VoiceSynthetic(SERVER_IDENTITY, {{"text", "t"}, {"voice", "v1"}, {"format", "mp3"}},
                               r);
       },
       {"format", "text", "voice"},
       {{"voice", "v1"}}},
      {"voice/getkey",
       [](Json::Value& r) { return VoiceGetKey(SERVER_IDENTITY, r); },
       {"apikey"},
       {{"apikey", apikey}}},
      {"voice/get-token", [](Json::Value& r) { return VoiceGetToken(SERVER_IDENTITY, r); }, {}},
      {"voice/ocr-token",
       [](Json::Value& r) { return VoiceOcrToken(SERVER_IDENTITY, r); },
       {"apikey"},
       {{"apikey", apikey}}},
      {"voice/microsoft-token",
       [](Json::Value& r) { return VoiceMicrosoftToken(SERVER_IDENTITY, r); },
       {"apikey"},
       {{"apikey", apikey}}},
  };
}

// The header lines after the User-Agent, names only.
ServerNames ServiceHeaderNames(const standin::RecordedRequest& request) {
  ServerNames names;
  // Names count only once the User-Agent line has passed, so a service header sent ahead of it
  // would be missing from the result and fail the comparison.
  bool afterAgent = false;
  for (const auto& line : request.headerLines) {
    const std::string name = line.substr(0, line.find(':'));
    // Lines such as Host or Content-Type are skipped. Repeated names are kept, so a service header
    // sent twice also fails the comparison.
    if (afterAgent && (name == "DEVICE" || name == "VERSION" || name == "PRODUCT" ||
                       name == "CHANNEL" || name == "USERID" || name == "DEVICENUMBER" ||
                       name == "TOKEN" || name == "TIMES" || name == "SIGN")) {
      names.push_back(name);
    }
    if (name == "User-Agent") afterAgent = true;
  }
  return names;
}

TEST_F(ServiceEndpointTest, EveryEndpointSendsItsPathHeadersAndFieldsInOrder) {
  const ServerNames headers{"DEVICE",       "VERSION", "PRODUCT", "CHANNEL", "USERID",
                            "DEVICENUMBER", "TOKEN",   "TIMES",   "SIGN"};
  // The service keeps its calls across the loop, so their number must grow by exactly one per
  // case. A case that sent two requests would fail at once.
  std::size_t seen = 0;
  for (const auto& c : EndpointCases()) {
    SCOPED_TRACE(c.path);
    Json::Value data;
    // The path is echoed in the data, which shows that the reply handed back belongs to this
    // endpoint and not to an earlier case.
    data["answer"] = c.path;
    _service.Succeed(c.path, data);
    Json::Value reply;
    EXPECT_EQ(c.call(reply), kServiceOk);
    EXPECT_EQ(reply["data"]["answer"].asString(), c.path);
    const auto calls = _service.Calls();
    ASSERT_EQ(calls.size(), ++seen);
    const auto& call = calls.back();
    EXPECT_EQ(call.request.method, "POST");
    EXPECT_EQ(call.path, c.path);
    EXPECT_TRUE(call.signatureValid);
    EXPECT_EQ(ServiceHeaderNames(call.request), headers);
    EXPECT_EQ(call.Header("DEVICE"), "3");
    EXPECT_EQ(call.Header("VERSION"), QV_PROGRAM_VERSION_A);
    EXPECT_EQ(call.Header("PRODUCT"), kProduct);
    EXPECT_EQ(call.Header("CHANNEL"), kChannel);
    EXPECT_EQ(call.Header("USERID"), kUid);
    EXPECT_EQ(call.Header("DEVICENUMBER"), kDevice);
    EXPECT_EQ(call.Header("TOKEN"), kToken);
    ServerNames expected = c.fields;
    // The signature field comes last, after the sorted names, and only when there are other
    // fields.
    if (!expected.empty()) expected.push_back("signstr");
    EXPECT_EQ(call.FieldNames(), expected);
    for (const auto& [name, value] : c.values) EXPECT_EQ(call.Field(name), value) << name;
  }
}

TEST_F(ServiceEndpointTest, EveryEndpointReportsAServiceRefusalWithItsMessage) {
  for (const auto& c : EndpointCases()) {
    SCOPED_TRACE(c.path);
    _service.Fail(c.path, 2, "请稍后再试");
    Json::Value reply;
    // Any code but 1 is a refusal, even though the HTTP status is fine. The reply is still filled
    // in, so the caller can show the service's message.
    EXPECT_EQ(c.call(reply), kServiceCodeNotOne);
    EXPECT_EQ(reply["msg"].asString(), "请稍后再试");
  }
}

TEST_F(ServiceEndpointTest, RepliesAreJudgedByStatusBodyAndCode) {
  const struct {
    const char* name;
    Reply reply;
    // The status is judged first: a 500 fails although its body says code 1. Then the body has to
    // parse, and last the code has to be 1, as a number or as the text "1". A null body parses but
    // has no code, so it counts as a refusal and not as broken JSON.
    ServiceResult result;
  } cases[] = {
      {"null body", Reply::Status(200, "null"), kServiceCodeNotOne},
      {"missing code", Reply::Status(200, R"({"msg":"x","data":{}})"), kServiceCodeNotOne},
      {"text code 1", Reply::Status(200, R"({"code":"1","data":{}})"), kServiceOk},
      {"malformed JSON", Reply::Status(200, R"({"code":1,)"), kServiceNotJson},
      {"server error with JSON", Reply::Status(500, R"({"code":1})"), kServiceHttpFailed},
      {"no answer at all", Reply::Close(), kServiceHttpFailed},
  };
  for (const auto& c : cases) {
    _service.Answer("home/singlecheck", c.reply);
    Json::Value reply;
    EXPECT_EQ(HomeSingleCheck(SERVER_IDENTITY, reply), c.result) << c.name;
  }
}

TEST_F(ServiceEndpointTest, AServiceThatNeverAnswersEndsAtTheTransferTimeOut) {
  _service.Answer("home/sendcode", Reply::Silent());
  Json::Value reply;
  // Called directly because the last argument sets the time-out, which the endpoint functions in
  // the table do not take. With 1 the test ends quickly.
  EXPECT_EQ(RequestServerApi(kChannel, kToken, kProduct, kUid, kDevice,
                             MakeApiUrl(kProduct, "home/sendcode"), {{"phone", "1"}}, reply, 1),
            kServiceHttpFailed);
  // A request that may have reached the service is not sent again: no second SMS code.
  EXPECT_EQ(_service.Calls("home/sendcode").size(), 1u);
}

TEST_F(ServiceEndpointTest, SignedOutRequestsCarryNoTokenLine) {
  Json::Value reply;
  // No answer was prepared for this path, so the service's default reply is a success.
  EXPECT_EQ(HomeSendCode("", "", kProduct, kChannel, kDevice, "1", reply), kServiceOk);
  const auto call = _service.Calls().back();
  // An empty token leaves the whole line out, unlike an empty header value at the request level,
  // which is still sent. The signature has to match without it.
  EXPECT_TRUE(call.request.Headers("TOKEN").empty());
  EXPECT_TRUE(call.signatureValid);
}

TEST_F(ServiceEndpointTest, ADamagedDeviceIdNeverBecomesHeaderLines) {
  Json::Value reply;
  // Copied as it is, the line break would end the DEVICENUMBER header and turn the rest into a
  // second TOKEN line.
  const std::string device = "{0A1B}\r\nTOKEN: stolen";
  EXPECT_EQ(PcLoginByPhone(kToken, kUid, kProduct, kChannel, device, "1", "2", "", reply),
            kServiceOk);
  const auto call = _service.Calls().back();
  // Exactly one TOKEN line, carrying the real token. The damaged id is replaced by an empty value
  // in the header and in the form field; it is not cut at the line break, and the request still
  // goes out.
  EXPECT_EQ(call.request.Headers("TOKEN"), ServerNames{kToken});
  EXPECT_EQ(call.Header("DEVICENUMBER"), "");
  EXPECT_EQ(call.Field("device_number"), "");
}

TEST_F(ServiceEndpointTest, ASaltTheServiceDoesNotKnowIsRefused) {
  // Only the salt differs from the fixture's settings. The endpoint reads it for the call that
  // follows, so the signature no longer matches and the service answers with a refusal.
  service_test::WriteSettings({{"api_domain", _service.Root()}, {"sign_salt", "wrong-salt-0000"}});
  Json::Value reply;
  EXPECT_EQ(HomeMyInfo(SERVER_IDENTITY, reply), kServiceCodeNotOne);
  EXPECT_FALSE(_service.Calls().back().signatureValid);
}

TEST_F(ServiceEndpointTest, ARootWithoutItsSlashRunsIntoThePath) {
  // Root and path are joined without adding a slash, so "api" and "home/my-info" become
  // "apihome/my-info". A value for api_domain has to end in a slash.
  service_test::WriteSettings({{"api_domain", _service.Root() + "api"}});
  Json::Value reply;
  HomeMyInfo(SERVER_IDENTITY, reply);
  EXPECT_EQ(_service.Calls().back().path, "apihome/my-info");
}

TEST_F(ServiceEndpointTest, OfficeReadSendsTheDocumentAsWordDocWithoutProductLine) {
  net_test::TempFolder folder;
  const auto document = folder.path() / "报告.docx";
  // The length of 15 keeps the NUL in the middle and the five bytes after it: 4 + 5 + 1 + 5.
  const std::string documentBytes("PK\x03\x04 body\0bytes", 15);
  net_test::WriteBytes(document, documentBytes);
  const struct {
    Reply reply;
    ServiceResult result;
  } cases[] = {
      {Reply::Status(200, R"({"code":"1","data":{"string":["a"]}})"), kServiceOk},
      {Reply::Status(200, R"({"code":1})"), kServiceOk},
      {Reply::Status(200, R"({"code":7,"msg":"bad file"})"), kServiceCodeNotOne},
      {Reply::Status(200, "not json"), kServiceNotJson},
      {Reply::Status(502, R"({"code":1})"), kServiceHttpFailed},
  };
  for (const auto& c : cases) {
    _service.Answer("office/read", c.reply);
    Json::Value reply;
    // The upload follows the same rules as the other endpoints: text and number codes both count,
    // and a 502 fails whatever its body says.
    EXPECT_EQ(OfficeRead(SERVER_IDENTITY, document.string(), reply), c.result) << c.reply.body;
  }
  // The loop sends the same document five times, so looking at the first call is enough.
  const auto call = _service.Calls("office/read").front();
  EXPECT_TRUE(call.signatureValid);
  // The product is passed in like the other identity values, but this endpoint sends no line for
  // it.
  EXPECT_TRUE(call.request.Headers("PRODUCT").empty());
  EXPECT_EQ(call.Header("TOKEN"), kToken);
  // The file is the only part: no signstr is added here, although the signature of the request is
  // still valid.
  ASSERT_EQ(call.parts.size(), 1u);
  EXPECT_EQ(call.parts[0].name, "file");
  // The name is fixed and does not follow the local file, so neither its non-ASCII name nor its
  // docx ending reaches the service.
  EXPECT_EQ(call.parts[0].fileName, "word.doc");
  EXPECT_EQ(call.parts[0].contentType, "file");
  EXPECT_EQ(call.parts[0].data, documentBytes);
}

}  // namespace
