#include "net/CloudServiceApi.h"

#include <gtest/gtest.h>

#include "net/DataPostMgr.h"
#include "net/NetTestSupport.h"
#include "net/ServiceTestSupport.h"
#include "platform/FsPath.h"
#include "service/CloudServices.h"
#include "service/MakerWebService.h"

namespace {

using service_test::kChannel;
using service_test::kDevice;
using service_test::kProduct;
using standin::CloudServices;
using standin::MakerWebService;
using standin::Reply;
using CloudNames = std::vector<std::string>;

// Expands to the first five arguments, which the calls below take in the same order, so it can
// only stand inside an argument list.
#define CLOUD_IDENTITY "tok-1", "u-9", kProduct, kChannel, kDevice

// Bytes whose Base64 holds "+", "/" and "=", which must survive the form encoding.
const std::string kImage("\xfb\xff\xbf\x00\x01\x3e\x3f", 7);

class CloudServiceTest : public net_test::HttpTest {
 protected:
  // Both servers start first, because their addresses, which go into the settings, are asked for
  // afterwards. ASSERT ends SetUp at the first server that fails, and the test body is then not
  // run.
  void SetUp() override {
    ASSERT_TRUE(_maker.Start());
    ASSERT_TRUE(_cloud.Start());
    // Makes the maker hand out the tokens that the cloud accepts. The failure tests call it again
    // to undo a token answer they replaced.
    _cloud.ServeTokensFrom(_maker);
    auto settings = service_test::CloudHosts(_cloud.BaseUrl());
    // The hosts of the cloud services lead to one server, while the maker's own calls go to the
    // other.
    settings["api_domain"] = _maker.Root();
    service_test::WriteSettings(settings);
  }

  // The file goes into the test's own temporary folder; the same name written twice in a test
  // refers to the same path.
  std::wstring MakeFile(const std::string& name, const std::string& bytes) {
    const auto path = _folder.path() / name;
    net_test::WriteBytes(path, bytes);
    return platform::Utf8ToWideString(path.string());
  }

  // The last statistics event queued by the calls (the reporter is not started here).
  static std::pair<std::string, std::string> LastFailEvent() {
    // The queue belongs to a singleton and may hold events of earlier calls, so only the last one
    // says something about the call just made.
    const auto queued = DataPostMgr::Instance().QueuedEvents();
    // Two empty strings when nothing is queued, which makes a comparison fail instead of reading
    // past the end.
    if (queued.empty()) return {};
    return {queued.back()->event, queued.back()->extras["errorMsg"].asString()};
  }

  // Keeps the order and any repeated names, so a comparison also checks the order in which the
  // parameters were sent.
  static CloudNames QueryNames(const standin::RecordedRequest& request) {
    CloudNames names;
    for (const auto& [name, value] : standin::QueryOf(request)) names.push_back(name);
    return names;
  }

  MakerWebService _maker;
  CloudServices _cloud;
  net_test::TempFolder _folder;
};

TEST_F(CloudServiceTest, UploadStoresTheFileUnderItsDigestKey) {
  const std::string bytes = "ID3 background music";
  std::string url;
  std::string message;
  // The name outside ASCII matters only on disk: the key is built from the content's digest.
  ASSERT_TRUE(UploadFileToStorage(CLOUD_IDENTITY, MakeFile("背景.mp3", bytes), url, message))
      << message;
  const std::string key = std::string(standin::kTestSaveFolder) + standin::Md5Hex(bytes);
  // The URL is put together from the prefix and the key, and the stored bytes under that key must
  // equal the file.
  EXPECT_EQ(url, _cloud.FileUrlPrefix() + key);
  EXPECT_EQ(_cloud.StoredObject(key), bytes);
  EXPECT_EQ(_maker.Calls("voice/getkey").back().Field("apikey"), standin::kTestClientApiKey);

  const auto requests = _cloud.Requests("/");
  ASSERT_EQ(requests.size(), 1u);
  const auto parts = standin::SplitMultipart(requests[0]);
  // The order of the parts is checked too: the file, then the token, then the key. The file part
  // carries the fixed word "file" as its file name and type, not the real name.
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "file");
  EXPECT_EQ(parts[0].fileName, "file");
  EXPECT_EQ(parts[0].contentType, "file");
  EXPECT_EQ(parts[1].name, "token");
  EXPECT_EQ(parts[2].name, "key");
}

TEST_F(CloudServiceTest, UploadFailuresNameTheirStep) {
  // A token answer that has everything but file_url, for the case that must stop before the
  // upload.
  Json::Value noUrl;
  noUrl["token"] = "t";
  noUrl["file_save_path"] = "p/";
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {"token refused", [&] { _maker.Fail("voice/getkey", 0, "no"); }, "获取token失败！"},
      {"no data", [&] { _maker.Answer("voice/getkey", Reply::Status(200, R"({"code":1})")); },
       "解析token失败！"},
      {"empty file_url", [&] { _maker.Succeed("voice/getkey", noUrl); }, "token数据异常！"},
      {"storage error", [&] { _cloud.Override("/", Reply::Status(500, "{}")); }, "上传文件失败！"},
      {"storage not JSON", [&] { _cloud.Override("/", Reply::Status(200, "<xml/>")); },
       "解析文件key失败！"},
      {"no key", [&] { _cloud.Override("/", Reply::Status(200, R"({"hash":"x"})")); },
       "文件key异常！"},
  };
  const std::wstring file = MakeFile("a.mp3", "abc");
  for (const auto& c : cases) {
    // Each pass first restores good answers for both steps and only then breaks one. In the other
    // order the repair would undo the arranged fault, and without it a fault would leak into the
    // next case.
    _cloud.ServeTokensFrom(_maker);
    _cloud.Override("/", Reply::Status(200, R"({"key":"k"})"));
    c.arrange();
    // A failed upload must leave the caller's URL as it was; only the message is written.
    std::string url = "unchanged";
    std::string message;
    EXPECT_FALSE(UploadFileToStorage(CLOUD_IDENTITY, file, url, message)) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(url, "unchanged");
  }
}

TEST_F(CloudServiceTest, OcrAppendsLinesAfterALoneCarriageReturn) {
  _cloud.SetOcrLines({"第一行", "", "second"});
  std::string text = "before";
  std::string message;
  ASSERT_TRUE(BaiduYunImageOcrToText(CLOUD_IDENTITY, MakeFile("p.png", kImage), text, message));
  // Each line is put behind a "\r", the text already there is kept, and the empty line in the
  // middle adds neither text nor separator.
  EXPECT_EQ(text, "before\r第一行\rsecond");
  // The image has to come out of Base64 and form encoding byte for byte. A "+" left unescaped
  // would arrive as a blank.
  EXPECT_EQ(_cloud.LastOcrImage(), kImage);
  const auto request = _cloud.Requests("/rest/2.0/ocr/v1/accurate_basic").back();
  EXPECT_EQ(
      standin::QueryOf(request),
      (std::vector<std::pair<std::string, std::string>>{{"access_token", standin::kTestOcrToken}}));
  // Two fields make up the form: the image and the paragraph switch, which comes last. The ending
  // compared below is 15 characters long.
  EXPECT_EQ(standin::DecodeForm(request.body).size(), 2u);
  EXPECT_EQ(request.body.substr(request.body.size() - 15), "&paragraph=true");

  _cloud.SetOcrLines({});
  text = "";
  // A picture without text is a success, and no lone "\r" is added to the empty text.
  EXPECT_TRUE(BaiduYunImageOcrToText(CLOUD_IDENTITY, MakeFile("p.png", kImage), text, message));
  EXPECT_EQ(text, "");
}

TEST_F(CloudServiceTest, OcrErrorsReachTheCallerAndTheStatistics) {
  _cloud.SetOcrError(17, "Open api daily request limit reached", "9988");
  std::string text;
  std::string message;
  EXPECT_FALSE(BaiduYunImageOcrToText(CLOUD_IDENTITY, MakeFile("p.png", kImage), text, message));
  EXPECT_EQ(message, "Open api daily request limit reached");
  // The event joins the log id, the error code and the message with commas, while the caller gets
  // the message alone.
  EXPECT_EQ(LastFailEvent(),
            std::make_pair(std::string("picture_fail"),
                           std::string("9988,17,Open api daily request limit reached")));
}

TEST_F(CloudServiceTest, OcrFailuresNameTheirStep) {
  const char* path = "/rest/2.0/ocr/v1/accurate_basic";
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* message;
  } cases[] = {
      {"token refused", [&] { _maker.Answer("voice/ocr-token", Reply::Status(500)); },
       "获取token失败！"},
      {"empty token", [&] { _maker.Succeed("voice/ocr-token", Json::Value()); }, "token数据异常！"},
      {"service error", [&] { _cloud.Override(path, Reply::Status(502)); }, "识别文件失败！"},
      {"not JSON", [&] { _cloud.Override(path, Reply::Status(200, "oops")); }, "解析文件key失败！"},
      {"no lines", [&] { _cloud.Override(path, Reply::Status(200, R"({"log_id":1})")); },
       "解析文件key失败！"},
  };
  for (const auto& c : cases) {
    // Repairs the token step only. An override of the OCR path stays in place after its pass, but
    // the next case that needs the path replaces it.
    _cloud.ServeTokensFrom(_maker);
    c.arrange();
    std::string text = "kept";
    std::string message;
    EXPECT_FALSE(BaiduYunImageOcrToText(CLOUD_IDENTITY, MakeFile("p.png", kImage), text, message));
    EXPECT_EQ(message, c.message) << c.name;
    // Lines are appended only once the whole answer is good, so every failing step leaves the text
    // alone.
    EXPECT_EQ(text, "kept");
  }
}

TEST_F(CloudServiceTest, RecognitionSendsTheAudioWithItsParameters) {
  // The length is given because of the zero byte inside; the body must arrive whole, not cut at
  // that byte.
  const std::string audio("ID3\0\x01 audio", 11);
  const struct {
    const char* threshold;
    CloudNames names;
  } cases[] = {
      {"",
       {"appkey", "format", "token", "first_channel_only", "enable_timestamp_alignment",
        "enable_inverse_text_normalization"}},
      {"0.4",
       {"appkey", "format", "token", "first_channel_only", "enable_timestamp_alignment",
        "enable_inverse_text_normalization", "speech_noise_threshold"}},
  };
  for (const auto& c : cases) {
    Json::Value reply;
    ASSERT_TRUE(AliYunAudioRecognizer(CLOUD_IDENTITY, "rec-key", MakeFile("a.mp3", audio), 10,
                                      reply, c.threshold));
    EXPECT_EQ(reply["flash_result"]["sentences"][0]["text"].asString(), "hello");
    // The reply holds the recognizer's answer by itself, without the data member in which the
    // token came.
    EXPECT_FALSE(reply.isMember("data"));
    const auto request = _cloud.Requests("/stream/v1/FlashRecognizer").back();
    // With an empty threshold the parameter is left out altogether, not sent empty; otherwise it
    // is added at the end.
    EXPECT_EQ(QueryNames(request), c.names);
    const auto query = standin::QueryOf(request);
    EXPECT_EQ(standin::ValueOf(query, "appkey"), "rec-key");
    EXPECT_EQ(standin::ValueOf(query, "format"), "MP3");
    EXPECT_EQ(standin::ValueOf(query, "token"), standin::kTestSpeechToken);
    EXPECT_EQ(request.Header("Content-type"), "application/octet-stream");
    EXPECT_EQ(request.body, audio);
  }
}

TEST_F(CloudServiceTest, RecognitionFailuresAreWrittenIntoTheReply) {
  const char* path = "/stream/v1/FlashRecognizer";
  // An answer from the recognizer itself that refuses the job; it is sent as JSON and used after
  // the table.
  Json::Value refused;
  refused["status"] = 40000005;
  refused["task_id"] = "t-9";
  refused["message"] = "too many requests";
  Json::Value emptyId;
  emptyId["Id"] = "";
  const struct {
    const char* name;
    std::function<void()> arrange;
    int code;
    const char* msg;
  } cases[] = {
      {"token refused", [&] { _maker.Fail("voice/get-token", 3, "stop"); }, 3, "stop"},
      {"no data", [&] { _maker.Answer("voice/get-token", Reply::Status(200, R"({"code":1})")); },
       -1, "解析token失败！"},
      {"empty Id", [&] { _maker.Succeed("voice/get-token", emptyId); }, -1, "token数据异常！"},
      {"service error", [&] { _cloud.Override(path, Reply::Status(500)); }, -1,
       "上传音频文件失败！"},
      {"not JSON", [&] { _cloud.Override(path, Reply::Status(200, "{")); }, -1, "识别文本失败！"},
  };
  const std::wstring file = MakeFile("a.mp3", "abc");
  for (const auto& c : cases) {
    _cloud.ServeTokensFrom(_maker);
    c.arrange();
    Json::Value reply;
    // There is no message argument here: the failure is put into the reply as code and msg. A
    // refusal by the maker passes on its own code and text (3, "stop"), while a fault found on
    // this side gives -1 and a fixed message.
    EXPECT_FALSE(AliYunAudioRecognizer(CLOUD_IDENTITY, "k", file, 5, reply, ""));
    EXPECT_EQ(reply["code"].asInt(), c.code) << c.name;
    EXPECT_EQ(reply["msg"].asString(), c.msg) << c.name;
  }

  _cloud.ServeTokensFrom(_maker);
  // The last case left its broken answer on this path, and it would hide the one set next.
  _cloud.ClearOverride(path);
  _cloud.SetRecognizerAnswer(refused);
  Json::Value reply;
  // Capturing starts just before the call, so the counts below cover this one call and not the
  // table's.
  net_test::LogCapture log;
  EXPECT_FALSE(AliYunAudioRecognizer(CLOUD_IDENTITY, "k", file, 5, reply, ""));
  // The service's own refusal is handed over unchanged, without the code and msg of the other
  // failures.
  EXPECT_EQ(reply, refused);
  EXPECT_EQ(LastFailEvent(), std::make_pair(std::string("voice_fail"),
                                            std::string("t-9,40000005,too many requests")));
  EXPECT_EQ(log.Count(L"statu=40000005，taskId=t-9,errorMsg=too many requests"), 1);
  // The cloud calls log under the name of the service unit, begin and end included.
  EXPECT_EQ(log.Count(L"File: ServerApi | Line:"), 2);
  // The speech token was used for the request but must not show up in the log.
  EXPECT_EQ(log.Count(platform::Utf8ToWideString(standin::kTestSpeechToken)), 0);
}

// A job answers RUNNING for the planned number of polls and then its final state, so a plan of 3
// takes 4 queries. A failed job is still a successful query: the function returns true, and the
// caller has to read error_code and error_message.
TEST_F(CloudServiceTest, AsynchronousJobRunsSomePollsThenEnds) {
  const struct {
    bool fails;
    int lastCode;
    const char* lastMessage;
  } cases[] = {{false, 20000000, "SUCCESS"}, {true, 41020001, "TASK_FAILED"}};
  for (const auto& c : cases) {
    CloudServices::JobPlan plan;
    plan.runningPolls = 3;
    plan.fails = c.fails;
    // Set before the submission, since it applies to the next job that is started.
    _cloud.SetNextJobPlan(plan);
    Json::Value submitted;
    ASSERT_EQ(VoiceSynthetic(CLOUD_IDENTITY, {{"text", "你好"}}, submitted), kServiceOk);
    // The submission gives two ids, and each query needs both.
    const std::string taskId = submitted["data"]["task_id"].asString();
    const std::string requestId = submitted["data"]["request_id"].asString();
    for (int poll = 1; poll <= 3; ++poll) {
      Json::Value state;
      ASSERT_TRUE(
          AliYunQueryTtsTask(taskId, requestId, standin::kTestSpeechToken, state, kProduct));
      EXPECT_EQ(state["error_code"].asInt(), 20000000);
      EXPECT_EQ(state["error_message"].asString(), "RUNNING");
    }
    Json::Value state;
    ASSERT_TRUE(AliYunQueryTtsTask(taskId, requestId, standin::kTestSpeechToken, state, kProduct));
    EXPECT_EQ(state["error_code"].asInt(), c.lastCode);
    EXPECT_EQ(state["error_message"].asString(), c.lastMessage);
    // The address of the audio is empty exactly when the job failed.
    EXPECT_EQ(state["data"]["audio_address"].asString().empty(), c.fails);
    EXPECT_EQ(_cloud.PollCount(taskId), 4);
  }
  const auto request = _cloud.Requests("/rest/v1/tts/async").back();
  EXPECT_EQ(request.method, "GET");
  // The parameters are sent in this order, and the last poll stands for all of them.
  EXPECT_EQ(QueryNames(request), (CloudNames{"appkey", "task_id", "token", "request_id"}));
  EXPECT_EQ(standin::ValueOf(standin::QueryOf(request), "appkey"), standin::kTestTtsAppKey);
  EXPECT_EQ(request.Header("Content-type"), "application/text");
}

TEST_F(CloudServiceTest, JobQueriesFailOnlyWithoutAJsonAnswer) {
  const char* path = "/rest/v1/tts/async";
  const auto [taskId, requestId] = _cloud.StartJob({});
  Json::Value state;
  // The stale token is refused by the service, but in JSON, so the query itself succeeds and the
  // refusal is in the error code. A 503 fails even with a JSON body, and so does a 200 without
  // JSON.
  EXPECT_TRUE(AliYunQueryTtsTask(taskId, requestId, "stale", state, kProduct));
  EXPECT_EQ(state["error_code"].asInt(), 40000001);
  _cloud.Override(path, Reply::Status(503, "{}"));
  EXPECT_FALSE(AliYunQueryTtsTask(taskId, requestId, standin::kTestSpeechToken, state, kProduct));
  _cloud.Override(path, Reply::Status(200, "<html>"));
  EXPECT_FALSE(AliYunQueryTtsTask(taskId, requestId, standin::kTestSpeechToken, state, kProduct));
}

TEST_F(CloudServiceTest, SsmlSynthesisWritesTheAudio) {
  const struct {
    const char* format;
    // The output format goes out as a header chosen by comparing the name exactly: "wav" asks for
    // PCM, while "WAV" gets the mp3 format.
    const char* line;
  } cases[] = {{"wav", "riff-24khz-16bit-mono-pcm"}, {"WAV", "audio-16khz-32kbitrate-mono-mp3"}};
  for (const auto& c : cases) {
    _cloud.SetSsmlAudio(std::string("RIFF\0\0audio", 11));
    const auto output = _folder.path() / "out.wav";
    std::string message;
    const std::string ssml = "<speak version=\"1.0\">你好</speak>";
    ASSERT_TRUE(MicrosoftTextConvertAudio(CLOUD_IDENTITY, ssml, c.format,
                                          platform::FromFsPath(output), message));
    // The audio holds zero bytes and must reach the file without being cut there.
    EXPECT_EQ(net_test::ReadBytes(output), std::string("RIFF\0\0audio", 11));
    const auto request = _cloud.Requests("/cognitiveservices/v1").back();
    EXPECT_EQ(request.body, ssml);
    EXPECT_EQ(request.Header("X-Microsoft-OutputFormat"), c.line);
    EXPECT_EQ(request.Header("Authorization"), standin::kTestSsmlToken);
    EXPECT_EQ(request.Header("Content-Type"), "application/ssml+xml");
    // The header is sent twice, and the product name is in the second one.
    ASSERT_EQ(request.Headers("User-Agent").size(), 2u);
    EXPECT_EQ(request.Headers("User-Agent")[1], kProduct);
    // Collects just these four names in the order they arrived, so that other header lines the
    // client sends do not disturb the comparison.
    CloudNames order;
    for (const auto& line : request.headerLines) {
      const std::string name = line.substr(0, line.find(':'));
      if (name == "Authorization" || name == "X-Microsoft-OutputFormat" || name == "Content-Type" ||
          name == "User-Agent") {
        order.push_back(name);
      }
    }
    EXPECT_EQ(order, (CloudNames{"User-Agent", "Authorization", "X-Microsoft-OutputFormat",
                                 "Content-Type", "User-Agent"}));
  }
}

TEST_F(CloudServiceTest, SsmlFailuresReportBodyAndStatusLine) {
  const auto output = _folder.path() / "out.mp3";
  std::string message;
  // A 200 without any audio counts as a failure, and no output file may be left behind by it.
  _cloud.SetSsmlAudio("");
  EXPECT_FALSE(MicrosoftTextConvertAudio(CLOUD_IDENTITY, "<speak/>", "mp3",
                                         platform::FromFsPath(output), message));
  EXPECT_EQ(message, "接口请求失败！");
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(LastFailEvent().first, "tts_fail");
  // Searching backwards from position 0 can only match at the start, so this asks whether the text
  // begins so. The event is the body, a "|" and the status line; with an empty body it starts at
  // the "|".
  EXPECT_EQ(LastFailEvent().second.rfind("|HTTP/1.1 200", 0), 0u) << LastFailEvent().second;

  _cloud.Override("/cognitiveservices/v1", Reply::Status(400, "bad ssml"));
  EXPECT_FALSE(MicrosoftTextConvertAudio(CLOUD_IDENTITY, "<speak/>", "mp3",
                                         platform::FromFsPath(output), message));
  EXPECT_EQ(LastFailEvent().second.rfind("bad ssml|HTTP/1.1 400", 0), 0u) << LastFailEvent().second;

  _maker.Fail("voice/microsoft-token", 0, "no");
  EXPECT_FALSE(MicrosoftTextConvertAudio(CLOUD_IDENTITY, "<speak/>", "mp3",
                                         platform::FromFsPath(output), message));
  // The 400 from before is still set for the synthesis path, so this message shows that the call
  // ended at the token step and never got that far.
  EXPECT_EQ(message, "获取token失败！");
}

}  // namespace
