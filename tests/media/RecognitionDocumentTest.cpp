/*
 * Checks how recognised sentences, given as a JSON array, become the bytes of a subtitle or plain
 * text file. Each document test parses its JSON through one helper and passes the value to
 * BuildRecognitionDocument, whose second argument picks the layout: 3 gives SRT, while 1, 2 and 7
 * give plain lines. The cases share no state, so they can run in any order.
 */
#include "media/RecognitionDocument.h"

#include "base/JsonHelper.h"

#include <gtest/gtest.h>

namespace {

Json::Value Sentences(const std::string& json) {
  Json::Value value;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot be
  // used in a function that returns one. A parse failure is therefore recorded and the test
  // carries on.
  EXPECT_TRUE(ParseJson(json, value)) << json;
  return value;
}

// Hours take at least two digits but are not capped, so 360000000 ms gives 100:00:00,000, and a
// negative time is held at zero. For 62250 ms: one minute leaves 2250, which is 2 s and 250 ms.
TEST(RecognitionDocument, SrtTimes) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {0, "00:00:00,000"},         {1500, "00:00:01,500"},       {62250, "00:01:02,250"},
      {3599999, "00:59:59,999"},   {3600000, "01:00:00,000"},    {36000000 + 61001, "10:01:01,001"},
      {359999999, "99:59:59,999"}, {360000000, "100:00:00,000"}, {-5, "00:00:00,000"}};
  for (const auto& c : cases) EXPECT_EQ(FormatSrtTime(c.ms), c.text) << c.ms;
}

TEST(RecognitionDocument, FilesByteForByte) {
  const struct {
    const char* name;
    const char* reply;  // the "sentences" array
    std::string srt;
    std::string text;
    // Counts UTF-16 units, spaces and punctuation included, but not line ends: the mixed case has
    // 15 code points and gives 16, as the emoji takes two. Sentences without text add nothing.
    int64_t words;
  } cases[] = {
      {"one sentence", R"([{"text":"你好","begin_time":1500,"end_time":62250}])",
       "1\r\n00:00:01,500 --> 00:01:02,250\r\n你好\r\n\r\n", "你好\r\n", 2},
      {"across hours",
       R"([{"text":"a","begin_time":3599500,"end_time":3600500},
           {"text":"b","begin_time":360000000,"end_time":360001000}])",
       "1\r\n00:59:59,500 --> 01:00:00,500\r\na\r\n\r\n"
       "2\r\n100:00:00,000 --> 100:00:01,000\r\nb\r\n\r\n",
       "a\r\nb\r\n", 2},
      {"empty sentences get no block",
       R"([{"text":"","begin_time":0,"end_time":10},
           {"text":"一","begin_time":20,"end_time":30},
           {"begin_time":40,"end_time":50},
           {"text":"二","begin_time":60,"end_time":70}])",
       "1\r\n00:00:00,020 --> 00:00:00,030\r\n一\r\n\r\n"
       "2\r\n00:00:00,060 --> 00:00:00,070\r\n二\r\n\r\n",
       "\r\n一\r\n\r\n二\r\n", 2},
      {"CJK and Latin mixed, outside the BMP",
       R"([{"text":"Hello 世界, OK? 😀","begin_time":0,"end_time":2000}])",
       "1\r\n00:00:00,000 --> 00:00:02,000\r\nHello 世界, OK? 😀\r\n\r\n", "Hello 世界, OK? 😀\r\n",
       16},
      {"out of order",
       R"([{"text":"second","begin_time":5000,"end_time":6000},
           {"text":"first","begin_time":1000,"end_time":2000},
           {"text":"also second","begin_time":5000,"end_time":5500}])",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nfirst\r\n\r\n"
       "2\r\n00:00:05,000 --> 00:00:06,000\r\nsecond\r\n\r\n"
       "3\r\n00:00:05,000 --> 00:00:05,500\r\nalso second\r\n\r\n",
       "first\r\nsecond\r\nalso second\r\n", 22},
      {"overlapping and reversed times",
       R"([{"text":"x","begin_time":1000,"end_time":3000},
           {"text":"y","begin_time":2000,"end_time":1500}])",
       "1\r\n00:00:01,000 --> 00:00:03,000\r\nx\r\n\r\n"
       "2\r\n00:00:02,000 --> 00:00:02,000\r\ny\r\n\r\n",
       "x\r\ny\r\n", 2},
      {"times as text and junk elements",
       R"([{"text":"t","begin_time":"1000","end_time":"2000"}, 5, "s", null, [1]])",
       "1\r\n00:00:01,000 --> 00:00:02,000\r\nt\r\n\r\n", "t\r\n", 1},
      {"no sentences", "[]", "", "", 0},
  };
  // Both layouts are built from the same parsed value. Equal begin times must keep their input
  // order ("second" before "also second"), and an end before its begin is raised to it, so 2000 to
  // 1500 is written as 2000 to 2000. A sentence without text gets no SRT number but still leaves a
  // blank plain line.
  for (const auto& c : cases) {
    const Json::Value sentences = Sentences(c.reply);
    const RecognitionDocument srt = BuildRecognitionDocument(sentences, 3);
    EXPECT_EQ(srt.text, c.srt) << c.name;
    EXPECT_EQ(srt.wordCount, c.words) << c.name;
    for (int format : {1, 2, 7}) {
      const RecognitionDocument text = BuildRecognitionDocument(sentences, format);
      EXPECT_EQ(text.text, c.text) << c.name;
      EXPECT_EQ(text.wordCount, c.words) << c.name;
    }
  }
}

TEST(RecognitionDocument, SentencesKeepTheirFieldsInSpokenOrder) {
  const Json::Value sentences = Sentences(
      R"([{"text":"b","begin_time":9,"end_time":10,"channel_id":0},
          {"text":"a","begin_time":1,"end_time":2,"channel_id":0}])");
  const RecognitionDocument document = BuildRecognitionDocument(sentences, 1);
  // The comparison is of the whole string, so it also pins the compact form and the alphabetical
  // key order in which JsonCpp writes objects.
  EXPECT_EQ(JsonToString(document.sentences),
            R"([{"begin_time":1,"channel_id":0,"end_time":2,"text":"a"},)"
            R"({"begin_time":9,"channel_id":0,"end_time":10,"text":"b"}])");
  // Input that is not an array must give an empty list.
  EXPECT_TRUE(BuildRecognitionDocument(Json::Value("not an array"), 3).sentences.empty());
}

}  // namespace
