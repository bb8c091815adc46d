/*
 * Checks the coloured display text built for sensitive words, and the reading and cleaning of a
 * clip's JSON. Both work on plain values, so no window is needed.
 */
#include "tts/ClipJson.h"
#include "tts/SensitiveDisplayText.h"

#include "base/JsonHelper.h"

#include <gtest/gtest.h>

namespace {

TEST(SensitiveDisplayText, MarksEachStretchAndKeepsUserBracesAsText) {
  struct Case {
    const wchar_t* text;
    // Maps the start of a stretch to its length, in characters: {3, 2} covers characters 3 and 4.
    std::map<int32_t, int32_t> stretches;
    const wchar_t* display;
  };
  // Plain runs are written even when empty, so a stretch at the very start or end still has an
  // empty dark run beside it. A user's "{" is doubled, which keeps it from being read as a tag.
  const Case cases[] = {
      {L"坏词和坏词还有坏词",
       {{0, 2}, {3, 2}, {7, 2}},
       L"{f 0}{c #171718}{/c}{c #ff2e2e}坏词{/c}{c #171718}和{/c}{c #ff2e2e}坏词{/c}{c #171718}还有"
       L"{/c}{c #ff2e2e}坏词{/c}{c #171718}{/c}{/f}"},
      {L"a\r\nb\nc\rd", {}, L"{f 0}{c #171718}a{n}b{n}c{n}d{/c}{/f}"},
      {L"{a x}坏[=huai4]",
       {{5, 1}},
       L"{f 0}{c #171718}{{a x}{/c}{c #ff2e2e}坏{/c}{c #171718}[=huai4]{/c}{/f}"},
      // A stretch past the end is cut; one out of range is skipped.
      {L"ab", {{1, 9}, {7, 1}}, L"{f 0}{c #171718}a{/c}{c #ff2e2e}b{/c}{c #171718}{/c}{/f}"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BuildSensitiveDisplayText(c.text, c.stretches), c.display) << c.text;
}

TEST(ClipJson, StartReadsOnlyWhatIsThereAndNewClipsCarryOnlyTheVoice) {
  Json::Value clip;
  ASSERT_TRUE(ParseJson(
      R"({"text":"你好","volume":7,"speech_rate":"12","pitch_rate":[1],"anchorId":"xiaoyun","start":1200})",
      clip));
  // The flag decides whether the clip's text is read too.
  ClipJsonStart given = ReadClipJsonStart(clip, true);
  EXPECT_EQ(given.text, L"你好");
  EXPECT_EQ(given.volume, L"7");
  EXPECT_EQ(given.speed, L"12");
  EXPECT_EQ(given.pitch, L"5");  // present but not readable as text: the fall-back
  EXPECT_EQ(given.anchorId, "xiaoyun");
  EXPECT_TRUE(ReadClipJsonStart(clip, false).text.empty());
  EXPECT_FALSE(ReadClipJsonStart(Json::Value(Json::objectValue), false).hasVolume);

  // The text and the start time belong to the old clip and are dropped; the other fields pass
  // through unconverted, even the unreadable pitch.
  EXPECT_EQ(JsonToString(CleanedLastClip(JsonToString(clip))),
            R"({"anchorId":"xiaoyun","pitch_rate":[1],"speech_rate":"12","volume":7})");
  EXPECT_EQ(JsonToString(CleanedLastClip("")), "{}");
  EXPECT_EQ(JsonToString(CleanedLastClip("[1,2]")), "{}");
}

}  // namespace
