// Each way a speech job fails ends with a reason the user can read: the service's own words
// when it gave any, else the client's (no service, no answer in time, no room or no right to
// write, no input, no audio in it).
#include "media/SpeechTestSupport.h"
#include "platform/Unicode.h"
#include "service/ServiceSupport.h"
#include "support/SmallMount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using speech_test::Outcome;
using standin::CloudServices;

class SpeechFailureReasonTest : public speech_test::SpeechServiceTest {
 protected:
  Json::Value Speech(const std::string& output) const {
    Json::Value params = Params();
    params["input"] = "一句要读出来的话";
    params["output"] = output;
    params["anchorType"] = 0;
    params["voice"] = "xiaoyun";
    params["format"] = "mp3";
    return params;
  }
  Json::Value Recognition(const std::string& input) const {
    Json::Value params = Params();
    params["input"] = input;
    params["output"] = out.Utf8("字幕.srt");
    params["outputformat"] = 3;
    params["fileduration"] = 1000;
    return params;
  }
  static std::string Reason(const Outcome& outcome) {
    return outcome.Final().result["reason"].asString();
  }
};

TEST_F(SpeechFailureReasonTest, EachFailureOfSpeechAndRecognitionSaysWhy) {
  const std::string noise =
      testmedia::WriteFile("噪声.wav", std::string(4096, '\x5a') + "\x01\xfe");
  const std::string gone = out.Utf8("已删除.mp3");
  const struct {
    const char* name;
    int type;
    std::function<Json::Value()> arrange;
    std::string reason;
  } cases[] = {
      // The whole 300 s wait passes on the fake clock.
      {"speech the service never finishes", 26,
       [&] {
         CloudServices::JobPlan plan;
         plan.runningPolls = 1 << 30;
         cloud.SetNextJobPlan(plan);
         return Speech(out.Utf8("b.mp3"));
       },
       "等待服务应答超时"},
      {"speech the service refuses", 26,
       [&] {
         CloudServices::JobPlan plan;
         plan.fails = true;
         plan.failCode = 41020001;
         plan.failMessage = "文本过长，请分段合成";
         cloud.SetNextJobPlan(plan);
         return Speech(out.Utf8("c.mp3"));
       },
       "文本过长，请分段合成"},
      {"recognition of noise named .wav", 22, [&] { return Recognition(noise); },
       "无法读取文件中的音频"},
      {"recognition of an input deleted after it was added", 22,
       [&] {
         std::filesystem::copy_file(testmedia::Media().mp3, gone);
         std::filesystem::remove(gone);
         return Recognition(gone);
       },
       "输入文件不存在!"},
      // The services stop for good: these come last.
      {"speech with the service stopped", 26,
       [&] {
         maker.Stop();
         return Speech(out.Utf8("a.mp3"));
       },
       "无法连接服务"},
      {"recognition with the services stopped", 22,
       [&] {
         maker.Stop();
         cloud.Stop();
         return Recognition(testmedia::Media().wav);
       },
       "无法连接服务"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.type, c.arrange());
    ASSERT_EQ(outcome.Finals(), 1) << c.name;
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(Reason(outcome), c.reason) << c.name << " (" << outcome.Final().msg << ")";
  }
}

// Both speech roads: the one that downloads the finished audio and the one that is sent it in
// the answer (SSML).
TEST_F(SpeechFailureReasonTest, SpeechIntoAFullOrReadOnlyFolderSaysSo) {
  for (const int anchorType : {0, 1}) {
    SCOPED_TRACE(anchorType);
    const std::string audio(256 * 1024, 'a');
    {
      testing_support::SmallMount disk(64 * 1024);
      if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
      CloudServices::JobPlan plan;
      plan.audio = audio;
      cloud.SetNextJobPlan(plan);
      cloud.SetSsmlAudio(audio);
      Json::Value params = Speech(disk.Folder().Utf8("满.mp3"));
      params["anchorType"] = anchorType;
      const Outcome full = Run(26, params);
      EXPECT_FALSE(full.Final().isSuccess);
      EXPECT_EQ(Reason(full), "磁盘空间不足") << full.Final().msg;
      EXPECT_FALSE(std::filesystem::exists(disk.Folder().Utf8("满.mp3")));
    }
    for (const char* name : {"只读.mp3", "新文件夹/只读.mp3"}) {
      SCOPED_TRACE(name);
      testing_support::SmallMount disk(64 * 1024);
      if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
      // Chosen while it could be written, then made read-only.
      Json::Value params = Speech(disk.Folder().Utf8(name));
      params["anchorType"] = anchorType;
      ASSERT_TRUE(disk.MakeReadOnly());
      cloud.SetNextJobPlan(CloudServices::JobPlan{});
      cloud.SetSsmlAudio(audio);
      const Outcome readOnly = Run(26, params);
      EXPECT_FALSE(readOnly.Final().isSuccess);
      EXPECT_EQ(Reason(readOnly), "没有写入输出文件夹的权限") << readOnly.Final().msg;
    }
  }
}

// The recognised text goes into the output's folder, and the audio taken from an audio file
// into a folder beside it: neither can be made in a folder made read-only.
TEST_F(SpeechFailureReasonTest, RecognitionIntoAReadOnlyFolderSaysSo) {
  for (const int type : {21, 22}) {
    for (const char* name : {"字幕.srt", "音频转文字/字幕.srt"}) {
      SCOPED_TRACE(std::to_string(type) + " " + name);
      testing_support::SmallMount disk(64 * 1024);
      if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
      Json::Value params =
          Recognition(type == 21 ? testmedia::Media().videoWithAudio : testmedia::Media().wav);
      params["output"] = disk.Folder().Utf8(name);
      ASSERT_TRUE(disk.MakeReadOnly());
      const Outcome outcome = Run(type, params);
      EXPECT_FALSE(outcome.Final().isSuccess);
      EXPECT_EQ(Reason(outcome), "没有写入输出文件夹的权限") << outcome.Final().msg;
    }
  }
}

// A video's sound goes into the store's "Temp", not into the output's folder: when that is the
// disk that is full, the reason names it (the user's folder has room), and the empty file
// FFmpeg could not fill goes with the job.
TEST_F(SpeechFailureReasonTest, RecognitionOfAVideoWithAFullStoreNamesTheStoresFolder) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  ASSERT_TRUE(SetStorePath(disk.Folder().wstr()));
  const std::string temp = platform::WideToUtf8String(GetStoreTempDir());
  ASSERT_TRUE(disk.FillUp());
  const Outcome outcome = Run(21, Recognition(testmedia::Media().videoWithAudio));
  EXPECT_FALSE(outcome.Final().isSuccess);
  const std::string reason = Reason(outcome);
  EXPECT_EQ(reason.rfind("磁盘空间不足", 0), 0u) << reason;
  EXPECT_NE(reason.find(temp.substr(0, temp.size() - 1)), std::string::npos) << reason;
  EXPECT_NE(reason.find("文件存储目录"), std::string::npos) << reason;
  EXPECT_TRUE(speech_test::FolderEntries(temp).empty()) << speech_test::FolderEntries(temp).front();
  ASSERT_TRUE(SetStorePath(store.wstr()));
}

// A refusal that leads with the service's code is told in Chinese first.
TEST_F(SpeechFailureReasonTest, AServicesCodeIsToldFirstInChinese) {
  Json::Value refusal;
  refusal["status"] = 40000001;
  refusal["message"] = "AUDIO_TOO_LONG: 本地服务每次最多识别120秒的英语语音";
  cloud.SetRecognizerAnswer(refusal);
  const Outcome outcome = Run(22, Recognition(testmedia::Media().wav));
  EXPECT_FALSE(outcome.Final().isSuccess);
  EXPECT_EQ(Reason(outcome), "音频太长：本地服务每次最多识别120秒的英语语音（AUDIO_TOO_LONG）");
}

}  // namespace
