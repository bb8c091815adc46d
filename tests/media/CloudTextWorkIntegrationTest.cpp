/*
 * Runs the picture-text, translation and document-text jobs through FFMpegFuncTask against local
 * servers and checks the message that comes back. The fixture starts the servers, writes settings
 * that point at them and registers the work functions; Run then picks a job by number: 27 for
 * pictures, 28 for translation, 29 for documents. The tests set the server's answer first, run the
 * job, and compare its text, message and error code, and in places the request the server saw or
 * the event left in the queue.
 */
#include "media/CloudTextWork.h"

#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "media/MediaInfoWork.h"
#include "net/DataPostMgr.h"
#include "net/NetTestSupport.h"
#include "net/ServiceTestSupport.h"
#include "service/CloudServices.h"
#include "service/LocalServiceHost.h"
#include "service/MakerWebService.h"

#include <gtest/gtest.h>

namespace {

using standin::Reply;

class CloudTextWork : public net_test::HttpTest {
 protected:
  void SetUp() override {
    // The servers start first because the settings below are built from their addresses. A failed
    // start ends the set-up, as no job could be judged without them.
    ASSERT_TRUE(_maker.Start());
    ASSERT_TRUE(_cloud.Start());
    _cloud.ServeTokensFrom(_maker);
    auto settings = service_test::CloudHosts(_cloud.BaseUrl());
    settings["api_domain"] = _maker.Root();
    service_test::WriteSettings(settings);
    RegisterMediaWorkFunctions();
  }

  // The task runs on the test's own thread, so its message is there when Run returns. The count is
  // part of the check: a job reports exactly once, whether it succeeds or fails.
  std::shared_ptr<FFMpegFuncMsg> Run(int type, const Json::Value& params) {
    std::vector<std::shared_ptr<FFMpegFuncMsg>> messages;
    FFMpegFuncTask task(type, "5", "", JsonToString(params),
                        [&](const std::shared_ptr<FFMpegFuncMsg>& m) { messages.push_back(m); });
    TaskContext context;
    task.Run(&context);
    EXPECT_EQ(messages.size(), 1u);
    return messages.back();
  }

  std::string File(const std::string& name, const std::string& bytes) {
    _folder.Write(name, bytes);
    return _folder.Utf8(name);
  }

  // Looks at the newest queued event only, so it has to be called straight after the job in
  // question. An empty queue gives a pair of empty strings.
  static std::pair<std::string, std::string> LastFailEvent() {
    const auto queued = DataPostMgr::Instance().QueuedEvents();
    if (queued.empty()) return {};
    return {queued.back()->event, queued.back()->extras["errorMsg"].asString()};
  }

  standin::MakerWebService _maker;
  standin::CloudServices _cloud;
  net_test::TempFolder _folder;
};

TEST_F(CloudTextWork, LanguageNamesMatchOnlyWhole) {
  EXPECT_EQ(LangNameToCode("英文"), "en");
  EXPECT_EQ(LangNameToCode("中文繁体"), "zh-tw");
  EXPECT_EQ(LangNameToCode("俄罗斯"), "chm");
  EXPECT_EQ(LangNameToCode("英文 "), "");
  EXPECT_EQ(LangNameToCode(""), "");
  // The mapping cannot be turned back: results 1 and 2 share 0x2000000, and 4 and 6 both give -1.
  const int codes[][2] = {{0, 0},  {1, 0x2000000}, {2, 0x2000000}, {3, 0x1000003},
                          {4, -1}, {5, 0x4000002}, {6, -1}};
  for (const auto& c : codes) EXPECT_EQ(ServiceResultToErrorCode(c[0]), c[1]) << c[0];
}

TEST_F(CloudTextWork, PictureTextAndItsFailures) {
  _cloud.SetOcrLines({"第一行", "second"});
  Json::Value params;
  params["input"] = File("图片.png", "png bytes");
  auto msg = Run(27, params);
  EXPECT_TRUE(msg->isSuccess);
  // Lines are joined by a carriage return, with none after the last.
  EXPECT_EQ(msg->result["text"].asString(), "第一行\rsecond");
  EXPECT_EQ(msg->msg, "");

  _cloud.SetOcrError(17, "Open api daily request limit reached", "1");
  msg = Run(27, params);
  EXPECT_FALSE(msg->isSuccess);
  EXPECT_EQ(msg->msg, "Open api daily request limit reached");

  // The answer breaks off in the middle of its JSON, so the job fails on reading it although the
  // status is 200.
  _cloud.Override("/rest/2.0/ocr/v1/accurate_basic", Reply::Status(200, "{\"words_result\":"));
  msg = Run(27, params);
  EXPECT_FALSE(msg->isSuccess);
  EXPECT_EQ(msg->msg, "解析文件key失败！");

  // The message names the file, not the service, because the path leads to no file.
  params["input"] = _folder.Utf8("missing.png");
  msg = Run(27, params);
  EXPECT_EQ(msg->msg, "图片文件不存在!");
}

TEST_F(CloudTextWork, TranslationSendsLineFeedsAndGivesCarriageReturns) {
  Json::Value data;
  data["Translated"] = "one\ntwo";
  _maker.Succeed("home/translation", data);
  Json::Value params;
  // The text goes out with line feeds and comes back with carriage returns, so both directions are
  // checked here, along with the language names turned into codes.
  params["input"] = "一\r二";
  params["srclan"] = "简体中文";
  params["destlan"] = "英文";
  auto msg = Run(28, params);
  ASSERT_TRUE(msg->isSuccess) << msg->msg;
  EXPECT_EQ(msg->result["text"].asString(), "one\rtwo");
  const auto call = _maker.Calls("home/translation").back();
  EXPECT_EQ(call.Field("content"), "一\n二");
  EXPECT_EQ(call.Field("from"), "zh");
  EXPECT_EQ(call.Field("to"), "en");
}

TEST_F(CloudTextWork, TranslationFailuresNameTheirCause) {
  // The first three rows arrange no answer: the text and both languages are refused on their own
  // account, with code 0. A refusal by the service gives -1 whatever its own number was, here 7.
  // Status 500 and an unreadable body have codes of their own, and a well-formed answer with
  // missing or wrong data gives 0 again.
  const struct {
    const char* name;
    // Holds the parameters as JSON text, since a Json::Value made from a literal is a string; the
    // loop parses it before the job runs.
    Json::Value params;
    std::function<void()> arrange;
    const char* msg;
    int errorCode;
  } cases[] = {
      {"empty text", R"({"input":"","srclan":"英文","destlan":"日文"})", [] {},
       "要翻译的文本不能为空!", 0},
      {"unknown source", R"({"input":"a","srclan":"英文 ","destlan":"日文"})", [] {},
       "翻译选择的源语言错误!", 0},
      {"unknown target", R"({"input":"a","srclan":"英文","destlan":"火星文"})", [] {},
       "翻译选择的目标语言错误!", 0},
      {"refused", R"({"input":"a","srclan":"英文","destlan":"日文"})",
       [&] { _maker.Fail("home/translation", 7, "余额不足"); }, "余额不足", -1},
      {"server error", R"({"input":"a","srclan":"英文","destlan":"日文"})",
       [&] { _maker.Answer("home/translation", Reply::Status(500)); }, "翻译失败!", 0x2000000},
      {"not JSON", R"({"input":"a","srclan":"英文","destlan":"日文"})",
       [&] { _maker.Answer("home/translation", Reply::Status(200, "<html>")); }, "翻译失败!",
       0x1000003},
      {"no data", R"({"input":"a","srclan":"英文","destlan":"日文"})",
       [&] { _maker.Answer("home/translation", Reply::Status(200, R"({"code":1,"msg":"ok"})")); },
       "翻译失败!", 0},
      {"data of the wrong kind", R"({"input":"a","srclan":"英文","destlan":"日文"})",
       [&] {
         _maker.Answer("home/translation",
                       Reply::Status(200, R"({"code":1,"msg":"ok","data":["x"]})"));
       },
       "翻译失败!", 0},
  };
  for (const auto& c : cases) {
    c.arrange();
    Json::Value params;
    ParseJson(c.params.asString(), params);
    const auto msg = Run(28, params);
    EXPECT_FALSE(msg->isSuccess) << c.name;
    EXPECT_EQ(msg->msg, c.msg) << c.name;
    EXPECT_EQ(msg->errorCode, c.errorCode) << c.name;
    // A failed job must leave the member out entirely, not set it to an empty text.
    EXPECT_FALSE(msg->result.isMember("text")) << c.name;
  }
  // The table's later rows have queued events of their own, so the refusal is run again to make
  // its event the newest. The event keeps the service's number 7, which the message replaces by
  // -1.
  _maker.Fail("home/translation", 7, "余额不足");
  Run(28, [] {
    Json::Value v;
    v["input"] = "a";
    v["srclan"] = "英文";
    v["destlan"] = "日文";
    return v;
  }());
  EXPECT_EQ(LastFailEvent(),
            std::make_pair(std::string("translate_fail"), std::string("7,余额不足")));
}

TEST_F(CloudTextWork, DocumentTextLineByLine) {
  // The name mixes Chinese characters, a space and quotes, so the path has to survive the upload
  // unchanged.
  const std::string doc = File("报告 'a'.docx", "PK doc bytes");
  Json::Value data;
  data["string"][0] = "第一段";
  data["string"][1] = "second";
  _maker.Succeed("office/read", data);
  Json::Value params;
  params["input"] = doc;
  auto msg = Run(29, params);
  ASSERT_TRUE(msg->isSuccess) << msg->msg;
  // Here every line ends with a carriage return, the last one too, unlike picture text.
  EXPECT_EQ(msg->result["text"].asString(), "第一段\rsecond\r");
  EXPECT_EQ(_maker.Calls("office/read").back().Part("file")->data, "PK doc bytes");

  // A single element that is no text refuses the whole document, even when the one before it is
  // fine.
  const struct {
    const char* name;
    const char* body;
    const char* msg;
    int errorCode;
  } cases[] = {
      {"a text for the array", R"({"code":1,"msg":"success","data":{"string":"x"}})",
       "文档解析失败!", 0},
      {"an object in the array", R"({"code":1,"msg":"success","data":{"string":["a",{}]}})",
       "文档解析失败!", 0},
      {"no data", R"({"code":1,"msg":"success"})", "文档解析失败!", 0},
      {"refused", R"({"code":0,"msg":"文件太大"})", "文件太大", -1},
  };
  for (const auto& c : cases) {
    _maker.Answer("office/read", Reply::Status(200, c.body));
    msg = Run(29, params);
    EXPECT_FALSE(msg->isSuccess) << c.name;
    EXPECT_EQ(msg->msg, c.msg) << c.name;
    EXPECT_EQ(msg->errorCode, c.errorCode) << c.name;
  }
  params["input"] = _folder.Utf8("none.docx");
  EXPECT_EQ(Run(29, params)->msg, "输入文件不存在!");
}

}  // namespace

// What the pages show after "翻译失败!" and the picture and document failures: the service's
// own words when it refused, else that it could not be reached.
TEST_F(CloudTextWork, FailedTextJobsCarryTheirReason) {
  // Both files exist, so the failures below come from the service and not from the check for the
  // input file.
  const std::string picture = File("p.png", "\x89PNG\r\n\x1a\n");
  const std::string document = File("d.docx", "PK\x03\x04");
  const auto translation = [] {
    Json::Value v;
    v["input"] = "a";
    v["srclan"] = "英文";
    v["destlan"] = "日文";
    return v;
  };
  const auto input = [](const std::string& path) {
    Json::Value v;
    v["input"] = path;
    return v;
  };
  const struct {
    const char* name;
    int type;
    Json::Value params;
    std::function<void()> arrange;
    std::string reason;
  } cases[] = {
      {"translation the service refuses", 28, translation(),
       [&] { _maker.Fail("home/translation", 0, standin::kNoLocalTranslation); },
       standin::kNoLocalTranslation},
      // The services stop for good: these come last.
      {"translation with the service stopped", 28, translation(),
       [&] {
         // Both servers stay down from here on. The two rows after this one arrange nothing and
         // depend on it having run.
         _maker.Stop();
         _cloud.Stop();
       },
       "无法连接服务"},
      {"picture text with the service stopped", 27, input(picture), [] {}, "无法连接服务"},
      {"document with the service stopped", 29, input(document), [] {}, "无法连接服务"},
  };
  for (const auto& c : cases) {
    c.arrange();
    const auto msg = Run(c.type, c.params);
    EXPECT_FALSE(msg->isSuccess) << c.name;
    // The reason travels in the result, apart from the message, which is printed only to explain a
    // mismatch.
    EXPECT_EQ(msg->result["reason"].asString(), c.reason) << c.name << " (" << msg->msg << ")";
  }
}
