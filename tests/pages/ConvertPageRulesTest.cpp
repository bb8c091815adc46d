/*
 * Checks the rules behind the convert pages with literal cases: whether a file of a given size and
 * duration is started, skipped or refused, which output format and extension the options give, and
 * the exact JSON and tip texts built for a page. What sets one page apart from another comes in
 * through its spec, so the tests pass different specs to the same function to show where the pages
 * differ.
 */
#include "pages/ConvertPageRules.h"

#include "base/JsonHelper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ConvertPageRulesTest, SizeAndDurationLimitsByPage) {
  struct Case {
    const char* name;
    const ConvertPageSpec& spec;
    int64_t size;
    int64_t duration;
    ConvertDecision decision;
  };
  // 512 * 1024 * 1024 and 2 * 1024 * 1024 * 1024 bytes. The second is one more than a signed
  // 32-bit integer holds, so sizes have to stay 64-bit.
  const int64_t mib512 = 536870912LL;
  const int64_t gib2 = 2147483648LL;
  // Both limits are inclusive: 2 * 60 * 60 * 1000 = 7200000 ms starts, one more is refused. A size
  // of zero or less is skipped rather than refused, while a duration of -1 does not hold the file
  // back.
  const std::vector<Case> cases = {
      {"size unknown", AudioToTextSpec(), 0, 1000, ConvertDecision::Skip},
      {"size negative", VideoToTextSpec(), -1, 1000, ConvertDecision::Skip},
      {"audio at the size limit", AudioToTextSpec(), mib512, 1000, ConvertDecision::Start},
      {"audio over the size limit", AudioToTextSpec(), mib512 + 1, 1000, ConvertDecision::Refuse},
      {"video at the size limit", VideoToTextSpec(), gib2, 1000, ConvertDecision::Start},
      {"video over the size limit", VideoToAudioSpec(), gib2 + 1, 1000, ConvertDecision::Refuse},
      {"exactly two hours", VideoToAudioSpec(), 10, 7200000, ConvertDecision::Start},
      {"a millisecond more", VideoToTextSpec(), 10, 7200001, ConvertDecision::Refuse},
      {"duration not known yet", AudioToTextSpec(), 10, -1, ConvertDecision::Start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideConvertFile(c.size, c.duration, c.spec), c.decision) << c.name;
  }
}

TEST(ConvertPageRulesTest, OutputFormatAndExtension) {
  struct Case {
    bool srt;
    bool word;
    int format;
    const wchar_t* textExtension;
    const char* name;
  };
  // The first flag wins over the second: with both set the format is 3, not 2.
  const std::vector<Case> cases = {{true, true, 3, L".srt", "srt"},
                                   {true, false, 3, L".srt", "srt"},
                                   {false, true, 2, L".doc", "doc"},
                                   {false, false, 1, L".txt", "txt"}};
  for (const Case& c : cases) {
    const int format = ConvertOutputFormat(c.srt, c.word);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(ConvertOutputExtension(AudioToTextSpec(), format), c.textExtension);
    // This spec ignores the format and gives .mp3 for 1, 2 and 3 alike.
    EXPECT_EQ(ConvertOutputExtension(VideoToAudioSpec(), format), L".mp3");
    EXPECT_EQ(ConvertOutFormatName(format), c.name);
  }
}

TEST(ConvertPageRulesTest, ParametersAndTips) {
  const Json::Value text =
      BuildConvertParams(VideoToTextSpec(), L"/m/会议.mp4", -1, true, 3, L"/o/会议(mp4)_x.srt");
  EXPECT_EQ(
      JsonToString(text),
      R"({"fileduration":-1,"input":"/m/会议.mp4","lan":"eng","output":"/o/会议(mp4)_x.srt","outputformat":3})");
  // The same true and 3 are passed as above, yet neither lan nor outputformat may appear in the
  // JSON for this spec.
  const Json::Value audio =
      BuildConvertParams(VideoToAudioSpec(), L"/m/a.mp4", 1000, true, 3, L"/o/a.mp3");
  EXPECT_EQ(JsonToString(audio), R"({"fileduration":1000,"input":"/m/a.mp4","output":"/o/a.mp3"})");
  EXPECT_EQ(ConvertLimitTip(AudioToTextSpec()), L"只能支持大小在512M内、时长在2小时内的音频哦");
  EXPECT_EQ(ConvertLimitTip(VideoToTextSpec()), L"只能支持大小在2G内、时长在2小时内的视频哦");
  EXPECT_EQ(AudioToTextSpec().funcType, 22);
  EXPECT_EQ(VideoToTextSpec().funcType, 21);
  EXPECT_EQ(VideoToAudioSpec().funcType, 6);
}

}  // namespace
