/*
 * Drives a batch of recognition tasks by hand, with no real recogniser behind it: clips are added,
 * results or refusals are fed in, and the queues, the returned id and the progress text are
 * compared. Add lets a clip run at once, leaves it waiting, or counts it as recognised already.
 * OnResult and MarkFailed end a running clip and return the id of the waiting one that takes its
 * place, or an empty string; the caller has to start that id itself. The first two tests check the
 * text helpers, which need no batch.
 */
#include "dubbing/RecognitionBatch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The id of the i-th clip: "c" and the number.
std::string ClipId(int i) {
  std::string id(1, 'c');
  id += std::to_string(i);
  return id;
}

// At most one mark is cut, so "你好。。" keeps its first "。". The quotes “ and ’ are cut but ” stays.
// The full-width marks take three bytes each in UTF-8, so they must go as whole characters, and
// the emoji must keep all its bytes.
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
  // The text loses its closing mark, a time may be a number or a string of digits, and a missing
  // field reads as 0 or empty text. An empty object still makes a line, hence three.
  auto lines = ParseSentenceLines(
      R"([{"text":"第一句。","begin_time":0,"end_time":1200},{"text":"second","begin_time":"1300"},{}])");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, L"第一句");
  EXPECT_EQ(lines[0].end, 1200);
  EXPECT_EQ(lines[1].begin, 1300);
  EXPECT_EQ(lines[1].end, 0);
  EXPECT_EQ(lines[2].text, L"");
  // Anything but a complete array at the top level gives no lines, even a JSON string whose
  // content looks like an array.
  for (const char* bad : {"", "not json", "{\"text\":\"x\"}", "[1,2", "\"[]\""})
    EXPECT_TRUE(ParseSentenceLines(bad).empty()) << bad;
}

TEST(RecognitionBatchTest, TenRunAndEachResultStartsOneWaiting) {
  RecognitionBatch batch;
  int started = 0;
  for (int i = 0; i < 12; ++i)
    if (batch.Add(ClipId(i), false) == RecognitionBatch::kStartNow) ++started;
  EXPECT_EQ(started, 10);
  EXPECT_EQ(batch.Waiting().size(), 2u);
  // The first number is the finished clips plus one: none finished reads 1/12, and eleven
  // finished, further down, reads 12/12.
  EXPECT_EQ(batch.ProgressText(false), L"正在识别配音字幕(1/12)");
  const auto always = [](const std::string&) { return true; };
  // Waiting clips move up in the order they were added, and a failed result frees a place just as
  // a good one does. After c11 the queue is empty, so c2 hands back nothing.
  EXPECT_EQ(batch.OnResult("c0", true, always), "c10");
  EXPECT_EQ(batch.OnResult("c1", false, always), "c11");
  EXPECT_EQ(batch.OnResult("c2", true, always), "");
  EXPECT_LE(batch.Running().size(), RecognitionBatch::kMaxRunning);
  // Ends c3 to c10, which leaves c11 running alone; the batch is not done while it runs.
  for (int i = 3; i < 11; ++i) batch.OnResult(ClipId(i), true, always);
  EXPECT_FALSE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"正在识别配音字幕(12/12)");
  batch.OnResult("c11", true, always);
  EXPECT_TRUE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"配音字幕识别成功11个,失败1个");
}

TEST(RecognitionBatchTest, RemovedWaitingClipCountsAsFailed) {
  RecognitionBatch batch;
  for (int i = 0; i < 13; ++i) batch.Add(ClipId(i), false);
  std::set<std::string> gone = {"c10", "c11"};
  const auto exists = [&](const std::string& id) { return gone.count(id) == 0; };
  // c10 and c11 head the queue but no longer exist, so one result passes over both, records them
  // as failed and hands the place to c12.
  EXPECT_EQ(batch.OnResult("c0", true, exists), "c12");
  EXPECT_EQ(batch.Failed(), (std::vector<std::string>{"c10", "c11"}));
  EXPECT_TRUE(batch.Waiting().empty());
}

TEST(RecognitionBatchTest, RecognisedClipsStartNothing) {
  RecognitionBatch batch;
  EXPECT_EQ(batch.Add("a", true), RecognitionBatch::kAlreadyRecognised);
  EXPECT_EQ(batch.Add("b", true), RecognitionBatch::kAlreadyRecognised);
  EXPECT_TRUE(batch.IsDone());
  // Without a failure the summary carries no counts.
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
  // Reset drops the earlier failure; otherwise the next summary could not report plain success.
  batch.Reset();
  batch.Add("video", false);
  batch.OnResult("video", true, nullptr);
  EXPECT_EQ(batch.ProgressText(true), L"原声字幕识别成功");
}

TEST(RecognitionBatchTest, TaskThatCannotStartFails) {
  RecognitionBatch batch;
  batch.Add("a", false);
  batch.Add("b", false);
  // No result will come for a task that never started, so this call has to take it out of the
  // running clips, or the batch would never be done.
  batch.MarkFailed("a");
  EXPECT_FALSE(batch.IsRunning("a"));
  batch.OnResult("b", true, nullptr);
  EXPECT_TRUE(batch.IsDone());
  EXPECT_EQ(batch.ProgressText(false), L"配音字幕识别成功1个,失败1个");
}

// Twelve clips started as the page starts them: a clip whose task is refused hands its place
// to the next waiting one, so the batch always reaches its summary.
TEST(RecognitionBatchTest, ARefusedStartHandsItsPlaceToAWaitingClip) {
  const auto ids = [](int from, int to) {
    std::vector<std::string> list;
    for (int i = from; i < to; ++i) list.push_back(ClipId(i));
    return list;
  };
  struct Case {
    const char* name;
    std::vector<std::string> refused;
    std::set<std::string> gone;
    std::vector<std::string> running;  // once every start has been tried
    const wchar_t* summary;
  } cases[] = {
      {"every start refused", ids(0, 12), {}, {}, L"配音字幕识别成功0个,失败12个"},
      {"the first ten refused", ids(0, 10), {}, ids(10, 12), L"配音字幕识别成功2个,失败10个"},
      {"one refused, the next waiting clip gone",
       {"c3"},
       {"c10"},
       [&] {
         // c3 is refused and c10 is gone, so c11 takes the place and stands at the end of the
         // running list, after c9.
         auto list = ids(0, 10);
         list.erase(list.begin() + 3);
         list.push_back("c11");
         return list;
       }(),
       L"配音字幕识别成功10个,失败2个"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecognitionBatch batch;
    const std::set<std::string> refused(c.refused.begin(), c.refused.end());
    const auto exists = [&](const std::string& id) { return c.gone.count(id) == 0; };
    // The clip handed back may be refused as well, so this goes on until one starts or none waits.
    // With every start refused, c0 leads to c10, then c11, then an empty id.
    const auto start = [&](std::string id) {
      while (!id.empty() && refused.count(id) != 0) id = batch.MarkFailed(id, exists);
    };
    // All twelve are added before the first start is tried, so that c10 and c11 are already
    // waiting when a refusal frees a place.
    std::vector<std::string> toStart;
    for (const std::string& id : ids(0, 12))
      if (batch.Add(id, false) == RecognitionBatch::kStartNow) toStart.push_back(id);
    for (const std::string& id : toStart) start(id);
    EXPECT_EQ(batch.Running(), c.running);
    EXPECT_LE(batch.Running().size(), RecognitionBatch::kMaxRunning);
    // The bound of twelve results ends the loop even if a clip never leaves the running list, so
    // the test fails instead of hanging.
    for (std::size_t results = 0; !batch.Running().empty() && results < 12; ++results)
      start(batch.OnResult(batch.Running().front(), true, exists));
    EXPECT_TRUE(batch.Waiting().empty());
    EXPECT_TRUE(batch.IsDone());
    EXPECT_EQ(batch.ProgressText(false), c.summary);
  }
}

}  // namespace
