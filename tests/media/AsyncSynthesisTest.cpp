/*
 * Pins the plain calculations behind asynchronous speech synthesis: how often and how long to
 * poll, what progress to show, which form fields to submit and how sentence texts are cleaned. The
 * functions are called directly, without a service, so the tables are the rules themselves.
 */
#include "media/AsyncSynthesis.h"

#include <gtest/gtest.h>

namespace {

// The estimate is 50 ms a character but at least 30000, and the time-out is ten times the
// estimate: 601 characters give 30050 and 300500. The period steps up just past 50, 200 and 1000
// characters.
TEST(AsyncSynthesis, PollPlanFollowsTheTextLength) {
  const struct {
    int64_t characters;
    int periodMs;
    int estimateMs;
    int64_t timeoutMs;
  } cases[] = {
      {0, 500, 30000, 300000},     {50, 500, 30000, 300000},   {51, 1000, 30000, 300000},
      {100, 1000, 30000, 300000},  {200, 1000, 30000, 300000}, {201, 2000, 30000, 300000},
      {600, 2000, 30000, 300000},  {601, 2000, 30050, 300500}, {1000, 2000, 50000, 500000},
      {1001, 4000, 50050, 500500},
  };
  for (const auto& c : cases) {
    const TtsPollPlan plan = MakeTtsPollPlan(c.characters);
    EXPECT_EQ(plan.periodMs, c.periodMs) << c.characters;
    EXPECT_EQ(plan.estimateMs, c.estimateMs) << c.characters;
    EXPECT_EQ(plan.timeoutMs, c.timeoutMs) << c.characters;
  }
  // A text long enough to overflow the estimate still gives a positive time-out.
  EXPECT_GT(MakeTtsPollPlan(int64_t{1} << 40).timeoutMs, 0);
}

// Elapsed time is in seconds, the estimate in milliseconds. One second of 30000 gives 21 where the
// straight line would give 22, so a rewrite has to keep that rounding. A zero estimate gives 80
// and must not divide.
TEST(AsyncSynthesis, ProgressRunsFromTwentyToEighty) {
  const struct {
    int64_t elapsed;
    int estimateMs;
    int progress;
  } cases[] = {{0, 30000, 20}, {15, 30000, 50}, {30, 30000, 80}, {300, 30000, 80},
               {1, 30000, 21}, {-1, 30000, 20}, {5, 0, 80}};
  for (const auto& c : cases) {
    EXPECT_EQ(TtsPollProgress(c.elapsed, c.estimateMs), c.progress) << c.elapsed;
  }
}

TEST(AsyncSynthesis, SubmissionFields) {
  Json::Value params;
  params["input"] = "a\r\nb\rc";
  params["textWaterMark"] = "<&>";
  params["volume"] = 50;
  params["voice"] = "xiaoyun";
  params["bg_delay"] = 2;
  const auto fields = MakeSynthesisFields(params);
  // Absent voice settings are sent as empty strings, while the music address is left out
  // altogether. The watermark is escaped and appended to the text.
  const std::map<std::string, std::string> expected = {{"text", "a\nb\nc&lt;&amp;&gt;"},
                                                       {"format", ""},
                                                       {"voice", "xiaoyun"},
                                                       {"device", ""},
                                                       {"volume", "50"},
                                                       {"flag", "1"},
                                                       {"speech_rate", ""},
                                                       {"pitch_rate", ""},
                                                       {"bg_delay", "2"}};
  EXPECT_EQ(fields, expected);

  params["bg_music"] = "https://m/1.mp3";
  params["bg_music_voice"] = 4;
  params["text_delay"] = 0;
  const auto withMusic = MakeSynthesisFields(params);
  EXPECT_EQ(withMusic.at("bg_music"), "https://m/1.mp3");
  EXPECT_EQ(withMusic.at("bg_music_voice"), "4");
  // A zero delay is a value and is sent, not treated as absent.
  EXPECT_EQ(withMusic.at("text_delay"), "0");
}

TEST(AsyncSynthesis, SentenceTextsAreCleaned) {
  const struct {
    const char* in;
    // Entities are decoded once only: "a&amp;lt;b" becomes "a&lt;b", not "a<b".
    const char* out;
  } cases[] = {{"<s>你好</s>\n世界", "你好世界"},
               {"a&amp;lt;b", "a&lt;b"},
               {"R&amp;D <break time=\"1s\"/>x", "R&D x"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(CleanSentenceText(c.in), c.out) << c.in;
}

}  // namespace
