#include "dubbing/RecognitionBatch.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(RecognitionBatchTest, TrailingPunctuation) {
  const std::pair<const char*, const char*> cases[] = {
      {"你好,", "你好"},      {"你好.", "你好"},  {"你好!", "你好"},  {"你好?", "你好"},
      {"你好:", "你好"},      {"你好;", "你好"},  {"你好'", "你好"},  {"你好\"", "你好"},
      {"你好，", "你好"},     {"你好。", "你好"}, {"你好！", "你好"}, {"你好？", "你好"},
      {"你好：", "你好"},     {"你好；", "你好"}, {"你好’", "你好"},  {"你好“", "你好"},
      {"你好。。", "你好。"}, {"你好”", "你好”"}, {"", ""},           {"。", ""},
      {"好😀", "好😀"},         {"abc", "abc"},
  };
  for (auto [in, out] : cases) {
    std::string text = in;
    TrimTrailingPunctuation(text);
    EXPECT_EQ(text, out) << in;
  }
}

TEST(RecognitionBatchTest, SentenceLines) {
  auto lines = ParseSentenceLines(
      R"([{"text":"第一句。","begin_time":0,"end_time":1200},{"text":"second","begin_time":"1300"},{}])");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, L"第一句");
  EXPECT_EQ(lines[0].end, 1200);
  EXPECT_EQ(lines[1].begin, 1300);
  EXPECT_EQ(lines[1].end, 0);
  EXPECT_EQ(lines[2].text, L"");
  for (const char* bad : {"", "not json", "{\"text\":\"x\"}", "[1,2", "\"[]\""})
    EXPECT_TRUE(ParseSentenceLines(bad).empty()) << bad;
}

TEST(RecognitionBatchTest, TenRunAndEachResultStartsOneWaiting) {
  RecognitionBatch batch;
  int started = 0;
  for (int i = 0; i < 12; ++i)
    if (batch.Add("c" + std::to_string(i), false) == RecognitionBatch::kStartNow) ++started;
  EXPECT_EQ(started, 10);
  EXPECT_EQ(batch.Waiting().size(), 2u);
  EXPECT_EQ(batch.ProgressText(false), L"正在识别配音字幕(1/12)");
  const auto always = [](const std::string&) { return true; };
  EXPECT_EQ(batch.OnResult("c0", true, always), "c10");
  EXPECT_EQ(batch.OnResult("c1", false, always), "c11");
  EXPECT_EQ(batch.OnResult("c2", true, always), "");
  EXPECT_LE(batch.Running().size(), RecognitionBatch::kMaxRunning);
  for (int i = 3; i < 11; ++i) batch.OnResult("c" + std::to_string(i), true, always);
  EXPECT_FALSE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"正在识别配音字幕(12/12)");
  batch.OnResult("c11", true, always);
  EXPECT_TRUE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"配音字幕识别成功11个,失败1个");
}

TEST(RecognitionBatchTest, RemovedWaitingClipCountsAsFailed) {
  RecognitionBatch batch;
  for (int i = 0; i < 13; ++i) batch.Add("c" + std::to_string(i), false);
  std::set<std::string> gone = {"c10", "c11"};
  const auto exists = [&](const std::string& id) { return gone.count(id) == 0; };
  EXPECT_EQ(batch.OnResult("c0", true, exists), "c12");
  EXPECT_EQ(batch.Failed(), (std::vector<std::string>{"c10", "c11"}));
  EXPECT_TRUE(batch.Waiting().empty());
}

TEST(RecognitionBatchTest, RecognisedClipsStartNothing) {
  RecognitionBatch batch;
  EXPECT_EQ(batch.Add("a", true), RecognitionBatch::kAlreadyRecognised);
  EXPECT_EQ(batch.Add("b", true), RecognitionBatch::kAlreadyRecognised);
  EXPECT_TRUE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"配音字幕识别成功");
}

TEST(RecognitionBatchTest, VideoOutcomeAndStrayResults) {
  RecognitionBatch batch;
  batch.Add("video", false);
  // A result of an earlier batch must not end this one.
  EXPECT_EQ(batch.OnResult("old-clip", true, nullptr), "");
  EXPECT_FALSE(batch.IsDone());
  batch.OnResult("video", false, nullptr);
  EXPECT_TRUE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(true), L"原声字幕识别失败");
  batch.Reset();
  batch.Add("video", false);
  batch.OnResult("video", true, nullptr);
  EXPECT_EQ(batch.ProgressText(true), L"原声字幕识别成功");
}

TEST(RecognitionBatchTest, TaskThatCannotStartFails) {
  RecognitionBatch batch;
  batch.Add("a", false);
  batch.Add("b", false);
  batch.MarkFailed("a");
  EXPECT_FALSE(batch.IsRunning("a"));
  batch.OnResult("b", true, nullptr);
  EXPECT_TRUE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"配音字幕识别成功1个,失败1个");
}

}  // namespace
