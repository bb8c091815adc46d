/*
 * Takes text-to-speech jobs from their parameters to the saved audio over two roads: the
 * asynchronous one submits the text, polls the job and downloads its audio, while the SSML one
 * gets the audio back from a single post. Each test arranges the services' answers, calls Run, and
 * checks the final message, the files on disk and the recorded requests. The services and the
 * output folder keep their state from run to run within a test, so loops reset them or count from
 * a value taken before. The later tests also start run records, through which a run knows the
 * files it made itself: it may play those again and removes them at its end, or the next start
 * does so after a kill.
 */
#include "base/Md5.h"
#include "base/RunLeftovers.h"
#include "base/RunLeftoversTestSupport.h"
#include "media/AsyncSynthesis.h"
#include "media/SpeechTestSupport.h"
#include "net/DataPostMgr.h"
#include "service/LoopbackServer.h"
#include "service/ServiceSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <sys/stat.h>

namespace {

using speech_test::FolderEntries;
using speech_test::Outcome;
using speech_test::ReadBytes;
using standin::CloudServices;
using standin::Reply;

// The values of anchorType: 0 takes the asynchronous road and 1 the SSML one. The number comes
// back in the result of a job that really synthesised.
constexpr int kAsync = 0;
constexpr int kSsml = 1;

class TextToSpeechTest : public speech_test::SpeechServiceTest {
 protected:
  // Volume 5, speech rate 10 and pitch 5 are the neutral settings, so the SSML shows +0.00%
  // throughout. The input counts as XML text, as the editor sends it, and therefore has to be
  // escaped.
  Json::Value Request(int anchorType, const std::string& input) const {
    Json::Value params = Params();
    params["input"] = input;
    params["output"] = out.Utf8("语音 'a'.mp3");
    params["anchorType"] = anchorType;
    params["voice"] = "xiaoyun";
    params["format"] = "mp3";
    params["volume"] = 5;
    params["speech_rate"] = 10;
    params["pitch_rate"] = 5;
    params["bg_music_voice"] = 5;
    params["text_delay"] = 0;
    params["wordscount"] = 12;
    return params;
  }

  // A finished job whose audio is a real MP3.
  CloudServices::JobPlan AudioPlan() const {
    CloudServices::JobPlan plan;
    plan.audio = ReadBytes(testmedia::Media().mp3);
    return plan;
  }

  // Must name the same file as the output in Request. The Chinese letters, the blank and the
  // quotes carry an awkward path through every step.
  std::string Output() const { return out.Utf8("语音 'a'.mp3"); }

  // A failed job leaves nothing in the output folder: no audio, no hidden staging file, no
  // side file, no temporary folder.
  void ExpectNothingLeft(const std::string& name) const {
    EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>()) << name;
  }

  // The event queue belongs to the whole process and may hold events of earlier jobs, so only the
  // last one is read, right after the job that failed. An empty queue gives two empty strings.
  static std::pair<std::string, std::string> LastFailEvent() {
    const auto queued = DataPostMgr::Instance().QueuedEvents();
    if (queued.empty()) return {};
    return {queued.back()->event, queued.back()->extras["errorMsg"].asString()};
  }
};

TEST_F(TextToSpeechTest, AsynchronousSynthesisDownloadsRealAudioWithItsSentences) {
  CloudServices::JobPlan plan = AudioPlan();
  Json::Value sentence;
  // Sentences lose their tags and line breaks and are unescaped, so this one arrives as "你好R&D".
  sentence["text"] = "<s>你好</s>\nR&amp;D";
  sentence["begin_time"] = 0;
  sentence["end_time"] = 800;
  plan.sentences.append(sentence);
  // An entry that is no object is left out of the result; it does not make the job fail.
  plan.sentences.append(Json::Value("not an object"));
  cloud.SetNextJobPlan(plan);
  // One input with everything that is handled differently for the service and for the user: a CR
  // LF, an element, an entity and an entity that was itself escaped.
  Json::Value params = Request(kAsync, "你好\r\n<break time=\"1s\"/>R&amp;D &amp;lt;");
  params["needsentences"] = true;
  params["textWaterMark"] = "[Tom & Jerry]";
  params["device"] = "pc";

  const Outcome outcome = Run(26, params);
  ASSERT_EQ(outcome.Finals(), 1);
  const FFMpegFuncMsg& msg = outcome.Final();
  ASSERT_TRUE(msg.isSuccess) << msg.msg;
  EXPECT_EQ(msg.errorCode, 0);
  EXPECT_EQ(ReadBytes(Output()), ReadBytes(testmedia::Media().mp3));
  EXPECT_EQ(msg.result["file"].asString(), Output());
  // The user's plain text: tags removed, each entity unescaped once, and no watermark.
  EXPECT_EQ(msg.result["text"].asString(), "你好\nR&D &lt;");
  EXPECT_EQ(msg.result["wordscount"].asInt(), 12);
  EXPECT_EQ(msg.result["anchorType"].asInt(), 0);
  EXPECT_EQ(msg.result["fileType"].asInt(), 1);
  EXPECT_GT(msg.result["duration"].asInt(), 900);
  // jsoncpp writes the members of an object sorted by name, so the order here does not depend on
  // how the sentence was built. The side file holds the very same text as the result.
  const std::string sentences = R"([{"begin_time":0,"end_time":800,"text":"你好R&D"}])";
  EXPECT_EQ(msg.result["sentencestext"].asString(), sentences);
  EXPECT_EQ(ReadBytes(Output() + ".sentence"), sentences);

  const auto calls = maker.Calls("voice/synthetic");
  ASSERT_EQ(calls.size(), 1u);
  // The service gets the markup as the editor sent it, with unified line ends and the escaped
  // watermark at its end.
  EXPECT_EQ(calls[0].Field("text"), "你好\n<break time=\"1s\"/>R&amp;D &amp;lt;[Tom &amp; Jerry]");
  EXPECT_EQ(calls[0].Field("flag"), "1");
  EXPECT_EQ(calls[0].Field("device"), "pc");
  EXPECT_FALSE(calls[0].HasField("bg_music"));
  // Two passes still running, then the audio: a short text is polled every 500 ms.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{500, 500}));
  // Progress counts whole seconds of polling against the 30 s estimate: 0 s, then 1 s (3 %).
  EXPECT_EQ(outcome.Progress(), (std::vector<int>{0, 20, 20, 21, 80}));
  EXPECT_EQ(FolderEntries(out.path()),
            (std::vector<std::string>{"语音 'a'.mp3", "语音 'a'.mp3.sentence"}));
}

TEST_F(TextToSpeechTest, SsmlSynthesisWritesTheServicesAudio) {
  cloud.SetSsmlAudio(ReadBytes(testmedia::Media().wav));
  // The service is sent the entities as they are, while the result's text shows the user the
  // brackets they stand for.
  Json::Value params = Request(kSsml, "第一句&lt;1&gt;\r\n第二句");
  params["output"] = out.Utf8("a.wav");
  params["format"] = "wav";
  params["voice"] = "zh-CN-Xiao'xiao";
  params["voicestyle"] = "cheerful";
  params["bg_music"] = "https://cdn.example/m.mp3?a=1&b=2";
  params["bg_music_voice"] = 7;
  // Above the largest leading silence, so the document below asks for 5 s.
  params["text_delay"] = 8;
  params["textWaterMark"] = "<水印>";

  const Outcome outcome = Run(25, params);
  const FFMpegFuncMsg& msg = outcome.Final();
  ASSERT_TRUE(msg.isSuccess) << msg.msg;
  EXPECT_EQ(ReadBytes(out.Utf8("a.wav")), ReadBytes(testmedia::Media().wav));
  EXPECT_EQ(msg.result["anchorType"].asInt(), 1);
  // The plain text is the user's, without the watermark the service speaks.
  EXPECT_EQ(msg.result["text"].asString(), "第一句<1>\n第二句");
  EXPECT_EQ(msg.result["fileType"].asInt(), 1);
  // No sentences were asked for, so the result does not have the member at all and no side file
  // appears next to the audio.
  EXPECT_FALSE(msg.result.isMember("sentencestext"));
  EXPECT_EQ(cloud.LastSsml(),
            "<speak version='1.0' xml:lang='zh-CN' xmlns='http://www.w3.org/2001/10/synthesis' "
            "xmlns:mstts='https://www.w3.org/2001/mstts'>"
            "<mstts:backgroundaudio src='https://cdn.example/m.mp3?a=1&amp;b=2' volume='0.7'/>"
            "<voice name='zh-CN-Xiao&apos;xiao'>"
            "<mstts:silence  type='Leading-exact' value='5s'/>"
            "<prosody volume='+0.00%' rate='+0.00%' pitch='+0.00%'>"
            "<mstts:express-as style='cheerful' >第一句&lt;1&gt;\n第二句&lt;水印&gt;"
            "</mstts:express-as></prosody></voice></speak>");
  const auto posts = cloud.Requests("/cognitiveservices/v1");
  ASSERT_EQ(posts.size(), 1u);
  // The output format follows the requested file type: wav asks the service for a RIFF container.
  EXPECT_EQ(posts[0].Header("X-Microsoft-OutputFormat"), "riff-24khz-16bit-mono-pcm");
  EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"a.wav"});
}

// Both roads share the preparation of local music and differ only in where the uploaded file's
// address goes.
TEST_F(TextToSpeechTest, LocalBackgroundMusicIsReEncodedAndUploadedForBothDialects) {
  for (const int anchorType : {kAsync, kSsml}) {
    cloud.SetNextJobPlan(AudioPlan());
    cloud.SetSsmlAudio(ReadBytes(testmedia::Media().mp3));
    Json::Value params = Request(anchorType, "背景音乐");
    params["bg_music_file_path"] = testmedia::Media().m4a;
    params["bg_delay"] = 1;
    // The cloud keeps its recorded requests over both rounds, so the new upload is found by
    // comparing with the count from before.
    const std::size_t uploadsBefore = cloud.Requests("/").size();

    const Outcome outcome = Run(26, params);
    const FFMpegFuncMsg& msg = outcome.Final();
    ASSERT_TRUE(msg.isSuccess) << anchorType << msg.msg;
    const auto uploads = cloud.Requests("/");
    ASSERT_EQ(uploads.size(), uploadsBefore + 1) << anchorType;
    const auto parts = standin::SplitMultipart(uploads.back());
    ASSERT_FALSE(parts.empty());
    // The object is stored under the MD5 of the bytes that were uploaded. The expected name is
    // therefore computed from the received part and not from the source file.
    const std::string key = std::string(standin::kTestSaveFolder) + standin::Md5Hex(parts[0].data);
    const std::string url = cloud.FileUrlPrefix() + key;
    // The upload is FFmpeg's MP3, not the AAC file itself.
    EXPECT_EQ(parts[0].data.substr(0, 3), "ID3") << anchorType;
    EXPECT_EQ(cloud.StoredObject(key), parts[0].data);
    // The asynchronous road passes the address and the delay as form fields. The SSML road writes
    // the address into the document, with volume 5 as 0.5.
    if (anchorType == kAsync) {
      EXPECT_EQ(maker.Calls("voice/synthetic").back().Field("bg_music"), url);
      EXPECT_EQ(maker.Calls("voice/synthetic").back().Field("bg_delay"), "1");
    } else {
      EXPECT_NE(cloud.LastSsml().find("<mstts:backgroundaudio src='" + url + "' volume='0.5'/>"),
                std::string::npos)
          << cloud.LastSsml();
    }
    // The job's temporary folder went with the upload.
    EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"语音 'a'.mp3"});
    // Frees the name for the second round; a conversion that finds it taken saves its speech under
    // the next free one.
    std::filesystem::remove(Output());
  }
}

// An address wins over a local file on this road: the file is neither converted nor uploaded, and
// the catalogue's address goes out as it was given.
TEST_F(TextToSpeechTest, WithBothMusicKeysTheAsynchronousDialectSendsTheAddress) {
  cloud.SetNextJobPlan(AudioPlan());
  Json::Value params = Request(kAsync, "x");
  params["bg_music"] = "https://cdn.example/catalogue.mp3";
  params["bg_music_file_path"] = testmedia::Media().m4a;
  ASSERT_TRUE(Run(26, params).Final().isSuccess);
  EXPECT_TRUE(cloud.Requests("/").empty());
  EXPECT_EQ(maker.Calls("voice/synthetic").back().Field("bg_music"),
            "https://cdn.example/catalogue.mp3");
}

TEST_F(TextToSpeechTest, LongTextsArePolledSlowlyAndCountedInUtf16) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "长文本😀";  // 300 × 4 UTF-16 units, 900 code points
  CloudServices::JobPlan plan = AudioPlan();
  // Three answers say the job is still running, so three waits must follow, each of 4000 ms where
  // a short text waits 500.
  plan.runningPolls = 3;
  cloud.SetNextJobPlan(plan);
  const Outcome asyncOutcome = Run(26, Request(kAsync, text));
  ASSERT_TRUE(asyncOutcome.Final().isSuccess) << asyncOutcome.Final().msg;
  EXPECT_EQ(clock.sleeps, (std::vector<int>{4000, 4000, 4000}));
  EXPECT_EQ(ReadBytes(Output()), ReadBytes(testmedia::Media().mp3));
  // The SSML run below writes to the same output and needs the name to be free.
  std::filesystem::remove(Output());

  cloud.SetSsmlAudio(ReadBytes(testmedia::Media().mp3));
  const Outcome ssmlOutcome = Run(26, Request(kSsml, text));
  ASSERT_TRUE(ssmlOutcome.Final().isSuccess) << ssmlOutcome.Final().msg;
  // The long text reaches the service whole, in a single document.
  EXPECT_NE(cloud.LastSsml().find(text), std::string::npos);
}

// 101 characters against a limit of 100. The asynchronous road passes on the service's own message
// with code -1, whereas the SSML road answers every failure of its request with one fixed message.
TEST_F(TextToSpeechTest, ATextLongerThanTheServiceTakesNamesTheRefusal) {
  cloud.SetTextLimit(100);
  const std::string text(101, 'a');
  const Outcome asyncOutcome = Run(26, Request(kAsync, text));
  EXPECT_FALSE(asyncOutcome.Final().isSuccess);
  EXPECT_EQ(asyncOutcome.Final().msg, CloudServices::kTextTooLongMessage);
  EXPECT_EQ(asyncOutcome.Final().errorCode, -1);
  ExpectNothingLeft("async");

  const Outcome ssmlOutcome = Run(26, Request(kSsml, text));
  EXPECT_FALSE(ssmlOutcome.Final().isSuccess);
  EXPECT_EQ(ssmlOutcome.Final().msg, "提交文本转语音!");
  ExpectNothingLeft("ssml");
}

// Each case breaks one step, in the order the job takes them: music, text, submission, token,
// polling and download. The message must name that step, and the output folder must end up empty
// whatever was already written.
TEST_F(TextToSpeechTest, EachFailingStepOfTheAsynchronousRoadEndsWithItsCause) {
  const std::string notAudio = testmedia::WriteFile("not-audio.mp3", "this is no audio at all");
  const struct {
    const char* name;
    std::function<void(Json::Value&)> arrange;
    std::string msg;
    // Stays 0 except for failures of the submission, which carry a transport, a parsing or a
    // service code.
    int errorCode = 0;
  } cases[] = {
      {"music missing", [&](Json::Value& p) { p["bg_music_file_path"] = "/no/such/music.mp3"; },
       "背景音乐文件不存在!"},
      {"music not audio", [&](Json::Value& p) { p["bg_music_file_path"] = notAudio; },
       "背景音乐不是有效的音频文件!"},
      {"music upload refused",
       [&](Json::Value& p) {
         // The music itself is good here, so the job gets as far as the upload before it fails.
         p["bg_music_file_path"] = testmedia::Media().mp3;
         cloud.Override("/", Reply::Status(500, "{}"));
       },
       "上传背景音乐失败!"},
      {"text not XML", [&](Json::Value& p) { p["input"] = "1 < 2 & 3"; },
       "文本内容格式错误，无法转换!"},
      {"submission HTTP failure",
       [&](Json::Value&) { maker.Answer("voice/synthetic", Reply::Status(502, "bad gateway")); },
       "网络连接失败，提交文字转语音请求失败!", 0x2000000},
      {"submission not JSON",
       [&](Json::Value&) { maker.Answer("voice/synthetic", Reply::Status(200, "{\"code\":1,")); },
       "服务器返回的数据有误，提交文字转语音请求失败!", 0x1000003},
      {"submission refused", [&](Json::Value&) { maker.Fail("voice/synthetic", 0, "余额不足"); },
       "余额不足", -1},
      {"submission without its job",
       [&](Json::Value&) { maker.Succeed("voice/synthetic", Json::Value("text")); },
       "解析提交文字转语音响应数据失败!"},
      {"token refused", [&](Json::Value&) { maker.Fail("voice/get-token", 0, "no"); },
       "获取token失败!"},
      {"token not JSON",
       [&](Json::Value&) { maker.Answer("voice/get-token", Reply::Status(200, "[1,")); },
       "获取token失败!"},
      {"token without Id",
       [&](Json::Value&) { maker.Succeed("voice/get-token", Json::Value(Json::arrayValue)); },
       "获取token失败!"},
      {"job state not JSON",
       [&](Json::Value&) { cloud.Override("/rest/v1/tts/async", Reply::Status(200, "{")); },
       "转换超时!"},
      {"job never finishes",
       [&](Json::Value&) {
         CloudServices::JobPlan plan;
         // More running answers than the job has patience for, so it has to give up by itself. The
         // fake clock lets all its waits pass at once.
         plan.runningPolls = 1 << 30;
         cloud.SetNextJobPlan(plan);
       },
       "转换超时!"},
      {"job fails",
       [&](Json::Value&) {
         CloudServices::JobPlan plan;
         plan.fails = true;
         // The service's reason is appended to the message the user sees.
         plan.failMessage = "TEXT_CONTAINS_UNSUPPORTED_CHARACTERS";
         cloud.SetNextJobPlan(plan);
       },
       "文字转语音失败: TEXT_CONTAINS_UNSUPPORTED_CHARACTERS"},
      {"audio missing",
       [&](Json::Value&) {
         CloudServices::JobPlan plan;
         plan.audio.clear();
         cloud.SetNextJobPlan(plan);
       },
       "下载音频文件失败!"},
      {"audio address in clear",
       [&](Json::Value&) {
         CloudServices::JobPlan plan;
         // The service names an audio address without encryption; the job reports a failed
         // download and keeps nothing.
         plan.audioAddress = "http://audio.example/a.mp3";
         cloud.SetNextJobPlan(plan);
       },
       "下载音频文件失败!"},
      // Beyond the bound, both as announced and as it arrives without a length.
      {"audio larger than the bound",
       [&](Json::Value&) {
         SetSynthesisAudioLimit(64);
         CloudServices::JobPlan plan;
         // One byte more than the bound of 64.
         plan.audio = std::string(65, 'a');
         cloud.SetNextJobPlan(plan);
       },
       "音频文件过大，下载失败!"},
      {"audio without end",
       [&](Json::Value&) {
         SetSynthesisAudioLimit(64 * 1024);
         // A body of 2^40 bytes, sent in chunks and so without a length in its header. The bound
         // has to be applied to the bytes as they arrive, and the transfer broken off.
         Reply endless = Reply::Pattern(std::uint64_t{1} << 40);
         endless.chunked = true;
         cloud.Override("/endless.mp3", endless);
         CloudServices::JobPlan plan;
         plan.audioAddress = cloud.BaseUrl() + "/endless.mp3";
         cloud.SetNextJobPlan(plan);
       },
       "音频文件过大，下载失败!"},
  };
  for (const auto& c : cases) {
    // Puts the token answers, the overrides, the audio bound and the job plan back to a state in
    // which the job would succeed, so the failure belongs to this case alone.
    cloud.ServeTokensFrom(maker);
    cloud.ClearOverride("/");
    cloud.ClearOverride("/rest/v1/tts/async");
    SetSynthesisAudioLimit(0);
    cloud.SetNextJobPlan(AudioPlan());
    Json::Value params = Request(kAsync, "失败的步骤");
    // With sentences asked for, the check of the empty folder covers the side file as well as the
    // audio.
    params["needsentences"] = true;
    c.arrange(params);
    const Outcome outcome = Run(26, params);
    ASSERT_EQ(outcome.Finals(), 1) << c.name;
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    EXPECT_EQ(outcome.Final().errorCode, c.errorCode) << c.name;
    ExpectNothingLeft(c.name);
  }
  // The bound is set outside the fixture and would otherwise stay at the last case's 64 KiB for
  // the tests that follow.
  SetSynthesisAudioLimit(0);
}

// The event's text joins four parts with commas: the task's id, the request's id, the status code
// and the message.
TEST_F(TextToSpeechTest, AFailedJobIsReportedWithTheServicesStatus) {
  CloudServices::JobPlan plan;
  plan.fails = true;
  plan.failCode = 41020001;
  plan.failMessage = "TASK_FAILED";
  cloud.SetNextJobPlan(plan);
  ASSERT_FALSE(Run(26, Request(kAsync, "x")).Final().isSuccess);
  const auto [event, text] = LastFailEvent();
  EXPECT_EQ(event, "tts_fail");
  EXPECT_EQ(text.rfind("task-", 0), 0u) << text;
  EXPECT_NE(text.find(",request-"), std::string::npos) << text;
  // Takes everything from the code to the end of the text, which also proves that nothing follows
  // the message.
  EXPECT_EQ(text.substr(text.find(",41020001")), ",41020001,TASK_FAILED");
}

TEST_F(TextToSpeechTest, TokenRejectionsFetchANewTokenAndTransientStatesRetry) {
  cloud.SetNextJobPlan(AudioPlan());
  // The first query finds the token rejected; the query with the second token finds a passing
  // failure, which clears during the wait that follows it.
  cloud.Override("/rest/v1/tts/async",
                 Reply::Status(200, R"({"error_code":40000001,"error_message":"expired"})"));
  // Atomic because the handler counts on the server's side while the test reads the number here.
  std::atomic<int> tokens{0};
  maker.Handle("voice/get-token", [&](const standin::ServiceCall&) {
    // Changes the failure at the moment the second token is handed out, so the query that uses it
    // is the first to meet the busy answer.
    if (++tokens == 2) {
      cloud.Override("/rest/v1/tts/async",
                     Reply::Status(200, R"({"error_code":50000000,"error_message":"busy"})"));
    }
    Json::Value data;
    data["Id"] = standin::kTestSpeechToken;
    return standin::MakerWebService::SuccessReply(data);
  });
  clock.onSleep = [&](std::size_t count, TaskContext*) {
    if (count == 1) cloud.ClearOverride("/rest/v1/tts/async");
  };
  const Outcome outcome = Run(26, Request(kAsync, "x"));
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  EXPECT_EQ(tokens.load(), 2);
  // One wait after the busy answer and two while the job runs. The rejected token is replaced
  // without a wait.
  EXPECT_EQ(clock.sleeps, (std::vector<int>{500, 500, 500}));
}

// Without the path to the plug-in there is nothing to convert with, so the AAC file goes up
// unchanged and its object is named after its own MD5.
TEST_F(TextToSpeechTest, WithoutThePlugInTheMusicIsUploadedAsItIs) {
  cloud.SetNextJobPlan(AudioPlan());
  Json::Value params = Request(kAsync, "x");
  params.removeMember("ffmpegpath");
  params["bg_music_file_path"] = testmedia::Media().m4a;
  ASSERT_TRUE(Run(26, params).Final().isSuccess);
  const std::string original = ReadBytes(testmedia::Media().m4a);
  const std::string key = std::string(standin::kTestSaveFolder) + standin::Md5Hex(original);
  EXPECT_EQ(cloud.StoredObject(key), original);
  EXPECT_EQ(maker.Calls("voice/synthetic").back().Field("bg_music"), cloud.FileUrlPrefix() + key);
}

// The job tolerates fifty failures and gives up on the next one. It waits after each of them, the
// last included, so calls and sleeps are equal in number.
TEST_F(TextToSpeechTest, FiftyOneTokenFailuresEndTheJob) {
  maker.Fail("voice/get-token", 0, "no");
  const Outcome outcome = Run(26, Request(kAsync, "x"));
  EXPECT_EQ(outcome.Final().msg, "获取token失败!");
  EXPECT_EQ(maker.Calls("voice/get-token").size(), 51u);
  EXPECT_EQ(clock.sleeps.size(), 51u);
}

// Whatever goes wrong between the token and the audio ends in the same message on this road. Only
// what is checked before the request, the text and the music, has a message of its own.
TEST_F(TextToSpeechTest, EachFailingStepOfTheSsmlRoadEndsWithItsCause) {
  const struct {
    const char* name;
    std::function<void(Json::Value&)> arrange;
    std::string msg;
  } cases[] = {
      {"token refused", [&](Json::Value&) { maker.Fail("voice/microsoft-token", 0, "no"); },
       "提交文本转语音!"},
      {"service error",
       [&](Json::Value&) { cloud.Override("/cognitiveservices/v1", Reply::Status(500, "x")); },
       "提交文本转语音!"},
      {"no audio in the answer", [&](Json::Value&) { cloud.SetSsmlAudio(""); }, "提交文本转语音!"},
      {"connection dropped",
       [&](Json::Value&) { cloud.Override("/cognitiveservices/v1", Reply::Close()); },
       "提交文本转语音!"},
      {"text not XML", [&](Json::Value& p) { p["input"] = "<b>unclosed & raw"; },
       "文本内容格式错误，无法转换!"},
      {"music not audio",
       [&](Json::Value& p) {
         // The header claims to be a WAV file but no audio follows, so looking at the first bytes
         // alone would accept it.
         p["bg_music_file_path"] = testmedia::WriteFile("fake.wav", "RIFF....WAVEjunk");
       },
       "背景音乐不是有效的音频文件!"},
  };
  for (const auto& c : cases) {
    cloud.ServeTokensFrom(maker);
    cloud.ClearOverride("/cognitiveservices/v1");
    cloud.SetSsmlAudio(ReadBytes(testmedia::Media().mp3));
    Json::Value params = Request(kSsml, "SSML 失败");
    c.arrange(params);
    const std::size_t postsBefore = cloud.Requests("/cognitiveservices/v1").size();
    const Outcome outcome = Run(26, params);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    EXPECT_EQ(outcome.Final().errorCode, 0) << c.name;
    ExpectNothingLeft(c.name);
    // A message other than the request's own means the job stopped earlier, so the service must
    // not have received another post.
    if (c.msg != "提交文本转语音!") {
      EXPECT_EQ(cloud.Requests("/cognitiveservices/v1").size(), postsBefore) << c.name;
    }
  }
}

TEST_F(TextToSpeechTest, ACancelEndsTheJobWithoutAudio) {
  // While polling: the worker's cancel event is set during the second wait.
  CloudServices::JobPlan plan = AudioPlan();
  // Enough running answers that the job is still unfinished when the second wait sets the cancel
  // event.
  plan.runningPolls = 10;
  cloud.SetNextJobPlan(plan);
  clock.onSleep = [](std::size_t count, TaskContext* context) {
    if (count == 2) context->cancelEvent->Set();
  };
  Outcome outcome = Run(26, Request(kAsync, "取消"));
  EXPECT_EQ(outcome.Final().msg, "任务被取消!");
  EXPECT_FALSE(outcome.Final().isSuccess);
  ExpectNothingLeft("polling");
  clock.onSleep = nullptr;

  // Before the start: an existing output stays and no progress goes out.
  std::ofstream(Output()) << "earlier audio";
  for (const int anchorType : {kAsync, kSsml}) {
    // The quit request is there before the job starts, so it must end before its first progress
    // message and before it touches the existing output.
    outcome = Run(26, Request(anchorType, "取消"),
                  [](FFMpegFuncTask& task, TaskContext&) { task.quitRequested = true; });
    EXPECT_EQ(outcome.Final().msg, "任务被取消!");
    EXPECT_TRUE(outcome.Progress().empty());
    EXPECT_EQ(ReadBytes(Output()), "earlier audio");
  }
}

// The flag is raised while the job asks for its upload key, after the parameters were accepted. It
// is neither a cancel before the start nor one during polling.
TEST_F(TextToSpeechTest, ACancelDuringTheMusicUploadStopsBeforeTheSynthesis) {
  for (const int anchorType : {kAsync, kSsml}) {
    // The task is created inside Run, so the hook stores its address here for the handler that
    // runs later.
    FFMpegFuncTask* running = nullptr;
    Json::Value key;
    key["token"] = standin::kTestUploadToken;
    key["file_url"] = cloud.FileUrlPrefix();
    key["file_save_path"] = standin::kTestSaveFolder;
    // Raises the flag but still answers with a valid key. The upload is therefore not made to
    // fail, and the job has to notice the request by itself before it submits any text.
    maker.Handle("voice/getkey", [&](const standin::ServiceCall&) {
      running->quitRequested = true;
      return standin::MakerWebService::SuccessReply(key);
    });
    Json::Value params = Request(anchorType, "取消");
    params["bg_music_file_path"] = testmedia::Media().mp3;
    const Outcome outcome =
        Run(26, params, [&](FFMpegFuncTask& task, TaskContext&) { running = &task; });
    EXPECT_EQ(outcome.Final().msg, "任务被取消!") << anchorType;
    ExpectNothingLeft("music upload");
  }
  EXPECT_TRUE(maker.Calls("voice/synthetic").empty());
  EXPECT_TRUE(cloud.Requests("/cognitiveservices/v1").empty());
}

// Within a run the same preview plays the speech the run made for it, with its sentences. Any
// other file under its name (the user's, one put in place of the run's, an empty one an
// interrupted run left) is no speech of this text: it is spoken anew.
TEST_F(TextToSpeechTest, OnlyTheSpeechThisRunMadeIsPlayedAgain) {
  const std::wstring tempFolder = GetStoreTempDir();
  const std::string output = (std::filesystem::path(platform::WideToUtf8String(tempFolder)) /
                              (GetStringMd5("再听一次") + ".mp3"))
                                 .string();
  testing_support::TempFolder records;
  // Ends the run when it goes out of scope, so an ASSERT that returns early does not leave the
  // run's records open for the next test.
  run_leftovers_test::EndsItsRun ends;
  StartRunRecords(records.wstr(), tempFolder);
  Json::Value params = Request(kAsync, "旧&amp;");
  params["output"] = output;
  params["needsentences"] = true;
  CloudServices::JobPlan plan = AudioPlan();
  Json::Value sentence;
  sentence["text"] = "旧";
  plan.sentences.append(sentence);
  cloud.SetNextJobPlan(plan);
  Outcome outcome = Run(25, params);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  ASSERT_EQ(maker.Calls("voice/synthetic").size(), 1u);
  ASSERT_EQ(outcome.Final().result["file"].asString(), output);

  // The same request again is answered from the run's file: the count of synthesis calls stays at
  // 1. The result has no anchorType, as nothing was synthesised, and the sentences come from the
  // side file.
  outcome = Run(25, params);
  ASSERT_TRUE(outcome.Final().isSuccess);
  EXPECT_EQ(outcome.Final().result["file"].asString(), output);
  EXPECT_EQ(outcome.Final().result["sentencestext"].asString(), R"([{"text":"旧"}])");
  EXPECT_EQ(outcome.Final().result["text"].asString(), "旧&");
  EXPECT_FALSE(outcome.Final().result.isMember("anchorType"));
  EXPECT_EQ(outcome.Final().result["fileType"].asInt(), 1);
  EXPECT_EQ(maker.Calls("voice/synthetic").size(), 1u);

  // The speech can be played again without its side file; the sentences are then empty, and the
  // service is still not asked.
  std::filesystem::remove(output + ".sentence");
  outcome = Run(25, params);
  EXPECT_EQ(outcome.Final().result["sentencestext"].asString(), "");
  EXPECT_EQ(maker.Calls("voice/synthetic").size(), 1u);

  // Whatever else stands under the name: a file (kept with its bytes), a pipe, a folder.
  enum class Kind { kFile, kPipe, kFolder };
  const struct {
    const char* name;
    Kind kind;
    std::string bytes;
  } others[] = {
      {"the user's speech put in place of the run's", Kind::kFile,
       ReadBytes(testmedia::Media().mp3)},
      {"an empty file", Kind::kFile, ""},
      {"a pipe", Kind::kPipe, ""},
      {"a folder", Kind::kFolder, ""},
  };
  // One synthesis so far. Every entry in the table must add exactly one, as none of them may be
  // played as this text's speech.
  std::size_t calls = 1;
  for (const auto& other : others) {
    SCOPED_TRACE(other.name);
    std::filesystem::remove(output);
    if (other.kind == Kind::kFile) testing_support::WriteBytes(output, other.bytes);
    if (other.kind == Kind::kPipe) {
      // Opening a pipe for reading blocks until somebody writes to it, so the kind of file has to
      // be known before it is opened.
      ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    }
    if (other.kind == Kind::kFolder) std::filesystem::create_directory(output);
    cloud.SetNextJobPlan(AudioPlan());
    outcome = Run(25, params);
    ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
    EXPECT_EQ(maker.Calls("voice/synthetic").size(), ++calls);
    // Spoken anew, beside the other file, which stays as it was.
    const std::string file = outcome.Final().result["file"].asString();
    EXPECT_NE(file, output);
    // Compared inside EXPECT_TRUE so that a mismatch does not print the audio into the log.
    EXPECT_TRUE(ReadBytes(file) == ReadBytes(testmedia::Media().mp3)) << file;
    EXPECT_GT(outcome.Final().result["duration"].asInt(), 0);
    if (other.kind == Kind::kFile) {
      EXPECT_TRUE(ReadBytes(output) == other.bytes);
    }
    if (other.kind == Kind::kPipe) {
      EXPECT_TRUE(std::filesystem::is_fifo(output));
    }
    if (other.kind == Kind::kFolder) {
      EXPECT_TRUE(std::filesystem::is_directory(output));
    }
  }
  // Takes away the last case's folder, which is not the run's, before the run removes its own
  // files.
  std::filesystem::remove(output);
  RemoveWhatThisRunLeft();
}

// The sentences go beside the speech as the speech goes under its name: never over a file that
// stands under the side file's name (which keeps its bytes, and is not read as sentences), and
// under a name the file system takes however long the speech's is.
TEST_F(TextToSpeechTest, TheSentencesGoOverNoFileAndUnderANameThatFits) {
  const std::wstring tempFolder = GetStoreTempDir();
  const std::filesystem::path temp = platform::WideToUtf8String(tempFolder);
  // With ".mp3" the audio's name has 250 bytes and with ".sentence" it would have 259, over the
  // 255 that a file name may have. Both names lose their first 4 bytes and the side file has
  // exactly 255. With "(2)" added, 7 bytes have to go: 239 + 3 + 4 + 9 = 255.
  const std::string a246(246, 'a');
  const struct {
    const char* name;
    bool preview;
    std::string output;  // in the output folder, or in the store's Temp for a preview
    bool takenAudio;     // the audio's name is somebody else's
    bool takenSide;      // the side file's name is somebody else's
    // The name the audio ends up with, which is not always the requested one.
    std::string written;
    std::string side;  // where the sentences go; empty when their name is taken
  } cases[] = {
      {"a conversion whose side file's name is taken", false, "taken.mp3", false, true, "taken.mp3",
       ""},
      {"a preview whose side file's name is taken", true, GetStringMd5("旁边") + ".mp3", false,
       true, GetStringMd5("旁边") + ".mp3", ""},
      {"a conversion under a name of 250 bytes", false, a246 + ".mp3", false, false, a246 + ".mp3",
       a246.substr(4) + ".mp3.sentence"},
      {"a conversion under a taken name of 250 bytes", false, a246 + ".mp3", true, false,
       a246.substr(7) + "(2).mp3", a246.substr(7) + "(2).mp3.sentence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder records;
    run_leftovers_test::EndsItsRun ends;
    StartRunRecords(records.wstr(), tempFolder);
    // A preview is told by its place: it goes to the store's Temp, a conversion to the output
    // folder.
    const std::filesystem::path folder = c.preview ? temp : out.path();
    // The end of the last case's run took the Temp folder it made.
    std::filesystem::create_directories(folder);
    const std::string output = (folder / c.output).string();
    const std::string sideTaken = output + ".sentence";
    if (c.takenAudio) testing_support::WriteBytes(output, "the user's audio");
    if (c.takenSide) testing_support::WriteBytes(sideTaken, "the user's sentences");
    standin::CloudServices::JobPlan plan = AudioPlan();
    Json::Value sentence;
    sentence["text"] = "旁边";
    plan.sentences.append(sentence);
    cloud.SetNextJobPlan(plan);
    Json::Value params = Request(kAsync, "旁边的句子。");
    params["output"] = output;
    params["needsentences"] = true;
    const Outcome outcome = Run(c.preview ? 25 : 26, params);
    ASSERT_EQ(outcome.Finals(), 1);
    ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
    EXPECT_EQ(outcome.Final().result["file"].asString(), (folder / c.written).string());
    EXPECT_EQ(outcome.Final().result["sentencestext"].asString(), R"([{"text":"旁边"}])");
    if (c.takenAudio) {
      EXPECT_EQ(ReadBytes(output), "the user's audio");
    }
    if (c.takenSide) {
      EXPECT_EQ(ReadBytes(sideTaken), "the user's sentences");
    }
    if (!c.side.empty()) {
      // The limit of common file systems for a single name, counted in bytes.
      EXPECT_LE(c.side.size(), 255u);
      EXPECT_EQ(ReadBytes((folder / c.side).string()), R"([{"text":"旁边"}])");
    }
    if (c.preview) {
      // Played again from the run's own speech; the file beside it is not the run's to read.
      const Outcome again = Run(25, params);
      ASSERT_TRUE(again.Final().isSuccess) << again.Final().msg;
      EXPECT_EQ(again.Final().result["file"].asString(), output);
      EXPECT_EQ(again.Final().result["sentencestext"].asString(), "");
      // Removes the preview's audio but not the side file beside it, although their names belong
      // together.
      RemoveWhatThisRunLeft();
      EXPECT_EQ(ReadBytes(sideTaken), "the user's sentences");
      std::filesystem::remove(sideTaken);
    }
    // Nothing else: no staging file of either.
    std::vector<std::string> expected = {c.written};
    // The user's files stay in the folder, so they belong to the expected listing along with the
    // job's own.
    if (c.takenAudio) expected.push_back(c.output);
    if (!c.side.empty()) expected.push_back(c.side);
    if (c.takenSide && !c.preview) expected.push_back(c.output + ".sentence");
    std::sort(expected.begin(), expected.end());
    if (!c.preview) {
      EXPECT_EQ(FolderEntries(out.path()), expected);
    }
    // The last two cases ask for the same name, so what one leaves would change the result of the
    // other.
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
      std::filesystem::remove(entry.path());
    }
  }
}

// Previews (试听一下, 短句试听) and the dubbing pop-up's clips are spoken into the store's Temp,
// under the digest of their request, with a sentence file that holds the user's text beside the
// audio. They are the run's: they go at its end, a killed run's at the next start, and the
// user's own files there stay, even one under a digest's name. Within the run the same request
// is answered from its file.
TEST_F(TextToSpeechTest, PreviewsAndClipsInTheStoresTempGoWithTheRunThatSpokeThem) {
  CloudServices::JobPlan plan = AudioPlan();
  Json::Value sentence;
  sentence["text"] = "退出清理测试一。";
  plan.sentences.append(sentence);
  cloud.SetNextJobPlan(plan);
  const std::wstring tempFolder = GetStoreTempDir();
  const std::filesystem::path temp = platform::WideToUtf8String(tempFolder);
  // Two of the user's files have names just like those of a preview and its sentences, so a
  // cleanup that went by the pattern of the name would delete them. Sorted to match FolderEntries.
  std::vector<std::string> users = {"draft.txt", GetStringMd5("the user's") + ".mp3",
                                    GetStringMd5("the user's") + ".mp3.sentence"};
  std::sort(users.begin(), users.end());
  for (const std::string& name : users) testing_support::WriteBytes(temp / name, "the user's");
  // What the editors ask for: a preview, a short preview, a clip, and the first preview again.
  const auto speak = [&] {
    // Counts successes instead of asserting, because the lambda also runs in the forked child,
    // which can report to the test only through its exit code.
    int spoken = 0;
    for (const std::string key : {"试听一下", "短句试听", "配音#convert", "试听一下"}) {
      Json::Value params = Request(kAsync, "退出清理测试一。");
      params["needsentences"] = true;
      params["output"] = (temp / (GetStringMd5(key) + ".mp3")).string();
      // The clip runs as type 26 and the previews as type 25, and both are the run's files in Temp
      // all the same.
      const Outcome outcome = Run(key.ends_with("#convert") ? 26 : 25, params);
      spoken += outcome.Finals() == 1 && outcome.Final().isSuccess ? 1 : 0;
    }
    return spoken;
  };
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "a killed run and the next start" : "the run's end");
    testing_support::TempFolder records;
    run_leftovers_test::EndsItsRun ends;
    // Taken anew in each round, since the calls of the first round are still recorded in the
    // second.
    const std::size_t calls = maker.Calls("voice/synthetic").size();
    if (killed) {
      // The child runs as a process of its own and ends without removing its files. Its requests
      // still reach the services in the parent, which is why the calls can be counted here.
      run_leftovers_test::Forked run([&] {
        StartRunRecords(records.wstr(), tempFolder);
        return speak() == 4 ? 0 : 1;
      });
      ASSERT_EQ(run.Exit(), 0);
    } else {
      StartRunRecords(records.wstr(), tempFolder);
      ASSERT_EQ(speak(), 4);
    }
    // Four requests but three syntheses, as the last one repeats the first and is played from its
    // file.
    EXPECT_EQ(maker.Calls("voice/synthetic").size(), calls + 3);
    // Three audio files with a side file each, besides the user's own.
    ASSERT_EQ(FolderEntries(temp).size(), users.size() + 6);
    EXPECT_EQ(ReadBytes((temp / (GetStringMd5("短句试听") + ".mp3.sentence")).string()),
              R"([{"text":"退出清理测试一。"}])");
    if (killed) {
      // The new run uses the same records folder as the dead one; that is how the sweep learns
      // which files in Temp were the dead run's.
      StartRunRecords(records.wstr(), tempFolder);
      SweepLeftoversOfDeadRuns();
    } else {
      RemoveWhatThisRunLeft();
    }
    EXPECT_EQ(FolderEntries(temp), users);
  }
}

// A file of the user's under the name a preview or a conversion is about to take, there from
// the start or put there while the service speaks, keeps its bytes through the job's end, its
// failure and the run's end, and is never taken for the job's speech: a preview's speech then
// stays under its staging name for the run, a conversion's takes the next free name, and a
// failed job deletes nothing but its own staging file.
TEST_F(TextToSpeechTest, AUsersFileUnderTheOutputsNameIsKeptThroughSaveFailureAndExit) {
  const std::string speech = ReadBytes(testmedia::Media().mp3);
  const std::wstring tempFolder = GetStoreTempDir();
  const std::filesystem::path temp = platform::WideToUtf8String(tempFolder);
  const struct {
    const char* name;
    bool preview;       // in the store's Temp under a digest, else in the output folder
    bool before;        // the user's file is there before the job starts
    const char* bytes;  // the user's file
    bool fails;         // the audio's download fails
  } cases[] = {
      {"preview, put there while it speaks", true, false, "the user's", false},
      {"preview, the user's file there before", true, true, "the user's", false},
      {"preview, an empty one there before", true, true, "", false},
      {"preview that fails, put there while it speaks", true, false, "the user's", true},
      {"conversion, put there while it speaks", false, false, "the user's", false},
      {"conversion, the user's file there before", false, true, "the user's", false},
      {"conversion that fails, put there while it speaks", false, false, "the user's", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder records;
    run_leftovers_test::EndsItsRun ends;
    StartRunRecords(records.wstr(), tempFolder);
    const std::filesystem::path output =
        c.preview ? temp / (GetStringMd5(c.name) + ".mp3") : std::filesystem::path(Output());
    std::filesystem::remove(output);
    // Listed before the user's file is written, so the comparison at the end shows whether the job
    // or the run left anything in Temp.
    const std::vector<std::string> already = FolderEntries(temp);
    if (c.before) testing_support::WriteBytes(output, c.bytes);
    // The user's file appears while the service answers the download: after the job has started,
    // but before it can save under that name. A file that was there before is left alone.
    standin::LoopbackServer audio([&](const standin::RecordedRequest&) {
      if (!std::filesystem::exists(output)) testing_support::WriteBytes(output, c.bytes);
      return c.fails ? standin::Reply::Status(500, "gone") : standin::Reply::Status(200, speech);
    });
    ASSERT_TRUE(audio.Start());
    CloudServices::JobPlan plan = AudioPlan();
    // Sends the download to this server instead of the cloud's, so the test decides what happens
    // at that moment.
    plan.audioAddress = audio.BaseUrl() + "/audio.mp3";
    Json::Value sentence;
    sentence["text"] = "保留";
    plan.sentences.append(sentence);
    cloud.SetNextJobPlan(plan);
    Json::Value params = Request(kAsync, "保留用户文件。");
    params["output"] = output.string();
    params["needsentences"] = true;
    // Type 25 is used for the conversions too. What makes the difference here is the folder of the
    // output, not the type of the task.
    const Outcome outcome = Run(25, params);
    ASSERT_EQ(outcome.Finals(), 1);
    EXPECT_EQ(outcome.Final().isSuccess, !c.fails) << outcome.Final().msg;
    // Compared whole; an audio file in the message would say nothing more.
    EXPECT_TRUE(ReadBytes(output.string()) == c.bytes) << "the user's file was replaced";
    if (!c.fails) {
      // The preview plays its own speech, from where it stays; a conversion's takes the next
      // free name in the output folder, and the task centre is told it.
      const std::string file = outcome.Final().result["file"].asString();
      EXPECT_NE(file, output.string());
      EXPECT_TRUE(ReadBytes(file) == speech) << file;
      // A later reader of the result must be led to the speech and not to the user's file under
      // the requested name.
      EXPECT_EQ(outcome.Final().result["output"].asString(), file);
      // The sentences are in the result, and beside a conversion's speech, never beside the
      // user's file.
      EXPECT_EQ(outcome.Final().result["sentencestext"].asString(), R"([{"text":"保留"}])");
      EXPECT_FALSE(std::filesystem::exists(output.string() + ".sentence"));
      if (!c.preview) {
        EXPECT_EQ(ReadBytes(file + ".sentence"), R"([{"text":"保留"}])");
        EXPECT_EQ(file, out.Utf8("语音 'a'(2).mp3"));
        // Frees the "(2)" name, which the next conversion is expected to take again.
        std::filesystem::remove(file);
        std::filesystem::remove(file + ".sentence");
      }
    }
    // The preview's speech is still under its staging name and goes now. The user's file under the
    // output's name was never recorded as the run's.
    RemoveWhatThisRunLeft();
    EXPECT_TRUE(std::filesystem::exists(output) && ReadBytes(output.string()) == c.bytes)
        << "the user's file went at the run's end";
    std::filesystem::remove(output);
    EXPECT_EQ(FolderEntries(temp), already);
    ExpectNothingLeft(c.name);
  }
}

// A run killed while a preview's audio downloads leaves the staging file and the download's
// own part files in the store's Temp; the next start takes them all.
TEST_F(TextToSpeechTest, ThePartsOfADownloadAKilledRunLeftInTheStoresTempGoAtTheNextStart) {
  standin::LoopbackServer audio([](const standin::RecordedRequest&) {
    standin::Reply reply = standin::Reply::Pattern(100000);
    reply.headers = {{"ETag", "\"audio-1\""}};
    // The server stops partway through the body, which keeps the child in the middle of its
    // download until it is killed.
    reply.holdAfterBody = 1000;
    return reply;
  });
  ASSERT_TRUE(audio.Start());
  CloudServices::JobPlan plan = AudioPlan();
  plan.audioAddress = audio.BaseUrl() + "/audio.mp3";
  cloud.SetNextJobPlan(plan);
  const std::wstring tempFolder = GetStoreTempDir();
  const std::filesystem::path temp = platform::WideToUtf8String(tempFolder);
  testing_support::WriteBytes(temp / "draft.txt", "the user's");
  testing_support::TempFolder records;
  run_leftovers_test::EndsItsRun ends;
  run_leftovers_test::Forked run([&] {
    StartRunRecords(records.wstr(), tempFolder);
    Json::Value params = Request(kAsync, "退出清理测试一。");
    params["output"] = (temp / (GetStringMd5("试听一下") + ".mp3")).string();
    Run(25, params);
    return 0;
  });
  // The probe, then the transfer, which holds after its first bytes.
  ASSERT_TRUE(audio.WaitForRequests(2, std::chrono::seconds(60)));
  // A killed process runs no cleanup of its own, so the staging file and the download's parts stay
  // on disk.
  run.Kill();
  // The user's draft, the staging file and at least one part file. Without this check the sweep
  // could pass by having nothing to do.
  ASSERT_GE(FolderEntries(temp).size(), 3u) << ::testing::PrintToString(FolderEntries(temp));

  StartRunRecords(records.wstr(), tempFolder);
  SweepLeftoversOfDeadRuns();
  EXPECT_EQ(FolderEntries(temp), std::vector<std::string>{"draft.txt"});
}

// The job checks its parameters before it sends anything, so after all cases the service must not
// have seen a single submission.
TEST_F(TextToSpeechTest, BadRequestsAreRefusedBeforeAnyService) {
  const struct {
    const char* name;
    std::function<void(Json::Value&)> change;
    std::string msg;
  } cases[] = {
      {"empty input", [](Json::Value& p) { p["input"] = ""; }, "输入内容为空!"},
      {"input not text", [](Json::Value& p) { p["input"] = Json::Value(Json::objectValue); },
       "输入内容为空!"},
      {"empty output", [](Json::Value& p) { p["output"] = ""; }, "输出文件路径不能为空!"},
      {"output is a folder", [this](Json::Value& p) { p["output"] = out.str(); },
       "输出文件路径无效!"},
      {"music is the output",
       [this](Json::Value& p) {
         // Puts the user's music under the output's own name, where saving the speech would
         // overwrite it. The case comes last because the copy is still needed for the final check.
         std::filesystem::copy_file(testmedia::Media().mp3, Output());
         p["bg_music_file_path"] = Output();
       },
       "输出文件不能与背景音乐文件相同!"},
  };
  for (const auto& c : cases) {
    Json::Value params = Request(kAsync, "文本");
    c.change(params);
    const Outcome outcome = Run(26, params);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
  }
  EXPECT_TRUE(maker.Calls("voice/synthetic").empty());
  // The music the user chose is still there.
  EXPECT_EQ(ReadBytes(Output()), ReadBytes(testmedia::Media().mp3));
}

}  // namespace
