/*
 * Runs speech recognition jobs from end to end against loopback services: type 22 takes audio and
 * type 21 takes video. A test first sets the recogniser's reply with Answer or an override, builds
 * the parameters with Request, and then calls Run. It judges the job by its final message, by the
 * exact bytes of the subtitle or text file, and by the request the recogniser recorded. Runs
 * within one test share the output folder and the service's state, so a folder listing covers
 * every run before it and a reply stays in force until it is replaced.
 */
#include "media/SpeechRecognition.h"

#include "media/SpeechTestSupport.h"
#include "service/ServiceSupport.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using speech_test::FolderEntries;
using speech_test::Outcome;
using speech_test::ReadBytes;
using standin::Reply;

class SpeechRecognitionTest : public speech_test::SpeechServiceTest {
 protected:
  // The format picks the file to write: 3 gives SRT, 1 and 2 give one line per sentence, and 0
  // gives no file. The file duration is only carried along, and the first test expects the same
  // 1000 back in the result.
  Json::Value Request(const std::string& input, const std::string& output, int format) const {
    Json::Value params = Params();
    params["input"] = input;
    params["output"] = output;
    params["outputformat"] = format;
    params["fileduration"] = 1000;
    return params;
  }

  // Wraps the sentences in a successful reply. ParseJson fills the nested member in place, since
  // operator[] creates the missing objects on the way. The ASSERT leaves only this helper, so
  // after malformed sentences the test goes on with the recogniser's earlier answer and a recorded
  // failure.
  void Answer(const std::string& sentences) {
    Json::Value answer;
    answer["task_id"] = "flash-2";
    answer["status"] = 20000000;
    answer["message"] = "SUCCESS";
    ASSERT_TRUE(ParseJson(sentences, answer["flash_result"]["sentences"])) << sentences;
    cloud.SetRecognizerAnswer(answer);
  }

  // Gives an empty string when the recogniser was never called, so the caller's comparison fails
  // with a message instead of calling back() on an empty vector.
  std::string LastAppKey() const {
    const auto requests = cloud.Requests("/stream/v1/FlashRecognizer");
    return requests.empty() ? "" : standin::ValueOf(standin::QueryOf(requests.back()), "appkey");
  }
};

// One job per reply, all in one output folder, so that the listing after the loop can prove that
// no job left anything besides its output.
TEST_F(SpeechRecognitionTest, AudioToSubtitlesAndTextFromARealExtraction) {
  const struct {
    const char* name;
    const char* sentences;
    int format;
    // The exact bytes, with CRLF line ends. SRT blocks are numbered after empty sentences are
    // dropped and the rest sorted by begin time, so the sentence at 1000 ms becomes block 1
    // although it arrives last. Times carry into hours: 3601000 ms is 01:00:01,000.
    std::string file;
    // Length of the kept text in UTF-16 units, blanks included and line breaks not: "earlier 😀" is
    // 8 + 2 and "later" is 5, which makes 15.
    int words;
  } cases[] = {
      {"SRT across an hour",
       R"([{"text":"早上好 Good morning","begin_time":1500,"end_time":62250},
           {"text":"第二句","begin_time":3599000,"end_time":3601000}])",
       3,
       "1\r\n00:00:01,500 --> 00:01:02,250\r\n早上好 Good morning\r\n\r\n"
       "2\r\n00:59:59,000 --> 01:00:01,000\r\n第二句\r\n\r\n",
       19},
      {"SRT out of order with an empty sentence",
       R"([{"text":"later","begin_time":9000,"end_time":9500},
           {"text":"","begin_time":100,"end_time":200},
           {"text":"earlier 😀","begin_time":1000,"end_time":12000}])",
       3,
       "1\r\n00:00:01,000 --> 00:00:12,000\r\nearlier 😀\r\n\r\n"
       "2\r\n00:00:09,000 --> 00:00:09,500\r\nlater\r\n\r\n",
       15},
      {"text", R"([{"text":"一","begin_time":0,"end_time":1},{"text":"two","begin_time":5}])", 1,
       "一\r\ntwo\r\n", 4},
      {"document", R"([{"text":"文档","begin_time":0,"end_time":1}])", 2, "文档\r\n", 2},
      // Nothing was heard in any sentence: subtitles of no blocks, not a failed save.
      {"SRT whose sentences are all empty",
       R"([{"text":"","begin_time":0,"end_time":400},{"text":"","begin_time":500}])", 3, "", 0},
  };
  for (const auto& c : cases) {
    Answer(c.sentences);
    // A name of its own per case keeps the files apart for the count below, and the Chinese prefix
    // with its blank takes a non-ASCII path through the whole job.
    const std::string output = out.Utf8(std::string("识别 ") + c.name + ".out");
    const Outcome outcome = Run(22, Request(testmedia::Media().mp3, output, c.format));
    ASSERT_EQ(outcome.Finals(), 1) << c.name;
    const FFMpegFuncMsg& msg = outcome.Final();
    ASSERT_TRUE(msg.isSuccess) << c.name << msg.msg;
    EXPECT_EQ(msg.msg, "");
    // ReadBytes gives an empty string for a missing file too, so for the case without blocks it is
    // the count of files after the loop that proves an empty file was written.
    EXPECT_EQ(ReadBytes(output), c.file) << c.name;
    EXPECT_EQ(msg.result["wordcount"].asInt(), c.words) << c.name;
    EXPECT_EQ(msg.result["file"].asString(), testmedia::Media().mp3);
    // For audio input the result names the input itself as the intermediate file, because the MP3
    // extracted from it is deleted with the job.
    EXPECT_EQ(msg.result["midfile"].asString(), testmedia::Media().mp3);
    EXPECT_EQ(msg.result["fileduration"].asInt(), 1000);
    Json::Value sentences;
    ASSERT_TRUE(ParseJson(msg.result["text"].asString(), sentences));
    Json::Value given;
    ParseJson(c.sentences, given);
    // The result's text is the recogniser's whole list as JSON, empty sentences included: the
    // second case returns three sentences although its file has two blocks.
    EXPECT_EQ(sentences.size(), given.size()) << c.name;
    for (int p : outcome.Progress()) {
      EXPECT_GE(p, 10);
      EXPECT_LE(p, 50);
    }
  }
  // Audio to text leaves only its outputs: the extracted MP3's folder is gone.
  EXPECT_EQ(FolderEntries(out.path()).size(), std::size(cases));
  for (const std::string& name : FolderEntries(out.path())) {
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the name begins with the prefix.
    EXPECT_EQ(name.rfind("识别 ", 0), 0u) << name;
  }
  // The recogniser received FFmpeg's 16 kHz mono MP3 with the Chinese key.
  const auto requests = cloud.Requests("/stream/v1/FlashRecognizer");
  ASSERT_FALSE(requests.empty());
  // The request body is the bare audio file, so its first bytes are the ID3 tag that opens the
  // MP3.
  EXPECT_EQ(requests.back().body.substr(0, 3), "ID3");
  EXPECT_EQ(LastAppKey(), kDefaultAsrAppKeyChinese);
}

// Unlike the job on audio, the one on video hands its extracted MP3 on: the file has to outlive
// the job, in the store and not beside the user's output.
TEST_F(SpeechRecognitionTest, VideoToTextKeepsTheExtractedAudioForTheEditor) {
  Answer(R"([{"text":"视频","begin_time":0,"end_time":500}])");
  Json::Value params = Request(testmedia::Media().videoWithAudio, out.Utf8("v.srt"), 3);
  // The language chooses the app key, so this run must arrive with the English one where the
  // default run used the Chinese one. The noise threshold is passed on as the text it was given.
  params["lan"] = "eng";
  params["noisethreshold"] = "0.3";
  const Outcome outcome = Run(21, params);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  const std::string midfile = outcome.Final().result["midfile"].asString();
  EXPECT_EQ(midfile.rfind(store.str(), 0), 0u) << midfile;
  EXPECT_EQ(ReadBytes(midfile).substr(0, 3), "ID3");
  EXPECT_EQ(ReadBytes(out.Utf8("v.srt")), "1\r\n00:00:00,000 --> 00:00:00,500\r\n视频\r\n\r\n");
  EXPECT_EQ(LastAppKey(), kDefaultAsrAppKeyEnglish);
  const auto query = standin::QueryOf(cloud.Requests("/stream/v1/FlashRecognizer").back());
  EXPECT_EQ(standin::ValueOf(query, "speech_noise_threshold"), "0.3");
}

// Two ways to succeed without a file: format 0, where the recognised text is not counted either,
// and a reply without sentences, even though format 1 asks for a file. A reply whose sentences are
// all empty is a different case and does write an empty file.
TEST_F(SpeechRecognitionTest, NoFileForFormatZeroOrNoSentences) {
  Answer(R"([{"text":"不写文件","begin_time":0,"end_time":1}])");
  Outcome outcome = Run(22, Request(testmedia::Media().mp3, out.Utf8("zero.txt"), 0));
  ASSERT_TRUE(outcome.Final().isSuccess);
  EXPECT_EQ(outcome.Final().result["wordcount"].asInt(), 0);
  // With format 0 the result has no intermediate file at all, not an empty one.
  EXPECT_FALSE(outcome.Final().result.isMember("midfile"));
  Answer("[]");
  outcome = Run(22, Request(testmedia::Media().mp3, out.Utf8("empty.txt"), 1));
  ASSERT_TRUE(outcome.Final().isSuccess);
  EXPECT_EQ(outcome.Final().result["text"].asString(), "[]");
  EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>());
}

TEST_F(SpeechRecognitionTest, FailuresLeaveNoFileUnderTheOutputsName) {
  const std::string notMedia = testmedia::WriteFile("not-media.mp4", "nothing to hear");
  const struct {
    const char* name;
    // Breaks one thing, either in the parameters or in the service's answer. It runs after both
    // were set up for success, so the expected message can come only from that change.
    std::function<void(Json::Value&)> arrange;
    std::string msg;
  } cases[] = {
      {"no input", [](Json::Value& p) { p["input"] = "/no/such.mp3"; }, "输入文件不存在!"},
      {"no output", [](Json::Value& p) { p["output"] = ""; }, "输出文件路径不能为空!"},
      {"output is a folder", [this](Json::Value& p) { p["output"] = out.str(); },
       "输出文件路径无效!"},
      {"not media", [&](Json::Value& p) { p["input"] = notMedia; }, "音频转换失败!"},
      {"recogniser down",
       [&](Json::Value&) { cloud.Override("/stream/v1/FlashRecognizer", Reply::Status(503)); },
       "音频识别文字失败!"},
      {"reply not JSON",
       [&](Json::Value&) {
         // The HTTP status reports success and only the body is cut short, so the failure has to
         // come from parsing.
         cloud.Override("/stream/v1/FlashRecognizer", Reply::Status(200, "{\"status\":"));
       },
       "音频识别文字失败!"},
      {"recognition failed",
       [&](Json::Value&) {
         cloud.SetRecognizerAnswer(Json::Value());
         Json::Value answer;
         // A well-formed reply over HTTP 200 still fails when its own status is not the 20000000
         // that Answer sends.
         answer["status"] = 41050008;
         answer["message"] = "UNSUPPORTED_SAMPLE_RATE";
         cloud.SetRecognizerAnswer(answer);
       },
       "音频识别文字失败!"},
      {"no flash_result",
       [&](Json::Value&) {
         Json::Value answer;
         answer["status"] = 20000000;
         // A string where an object belongs: jsoncpp treats looking up a member in a string as an
         // error, so the type has to be checked before the sentences are looked up.
         answer["flash_result"] = "text";
         cloud.SetRecognizerAnswer(answer);
       },
       "音频识别文字失败!"},
      {"sentences not an array",
       [&](Json::Value&) {
         Json::Value answer;
         answer["status"] = 20000000;
         // Here the sentences are an object with a member, which is not empty and could be
         // iterated, but is no list.
         answer["flash_result"]["sentences"]["text"] = "x";
         cloud.SetRecognizerAnswer(answer);
       },
       "音频识别文字失败!"},
      {"stopped while extracting", [&](Json::Value& p) { p["stop"] = true; }, "音频转换失败!"},
  };
  for (const auto& c : cases) {
    // Clears the override and restores a good answer before each case, since the service keeps
    // whatever the case before it set.
    cloud.ClearOverride("/stream/v1/FlashRecognizer");
    Answer(R"([{"text":"x","begin_time":0,"end_time":1}])");
    const std::string output = out.Utf8("failed.srt");
    // The temporary stream is closed at the end of the statement, so the older file is complete on
    // disk before the job looks at it.
    std::ofstream(output) << "an older export";
    Json::Value params = Request(testmedia::Media().mp3, output, 3);
    c.arrange(params);
    // The case cannot reach the task, which exists only inside Run. It leaves a key in the
    // parameters instead, and the hook turns that into a quit request before the job starts.
    const bool stop = params.isMember("stop");
    const Outcome outcome = Run(22, params, [stop](FFMpegFuncTask& task, TaskContext&) {
      if (stop) task.quitRequested = true;
    });
    ASSERT_EQ(outcome.Finals(), 1) << c.name;
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    // A file under the output's name is not the job's, however far the job got: it keeps its
    // bytes, and nothing of the job's is left beside it.
    EXPECT_EQ(ReadBytes(output), "an older export") << c.name;
    EXPECT_EQ(FolderEntries(out.path()), std::vector<std::string>{"failed.srt"}) << c.name;
  }
}

}  // namespace
