/*
 * Feeds hand-made video records, clips, muted ranges and export choices to the request builder and
 * checks the JSON that comes back. The first test covers picture size and bit rate, the second
 * calls the range merging directly, and the third compares a bare request with one that has all
 * its material. Each case builds its own input, so the tests share no state and can run in any
 * order.
 */
#include "dubbing/DubbingExportRequest.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/JsonHelper.h"
#include "dubbing/DubbingTestData.h"

using namespace dubbing_test;

namespace {

// An empty size means that the request must have no size key at all, and the rate then stays at
// the source's.
struct SizeCase {
  int index, width, height;
  const char* size;
  int64_t rate;  // from a source rate of 4,000,000
};

TEST(DubbingExportRequestTest, TargetSizeAndBitrate) {
  // The expected rate scales with the picture's area: 1920x1080 to 1280x720 gives 4000000 * 921600
  // / 2073600 = 1777777, rounded down. The int64_t start matters, as 4000000 * 1280 is already
  // past 32 bits. Indexes 0, 6 and -1 select no size.
  const SizeCase cases[] = {
      {2, 1920, 1080, "1280x720", int64_t{4000000} * 1280 * 720 / (1920 * 1080)},
      {3, 1080, 1080, "1080x1920", int64_t{4000000} * 1080 * 1920 / (1080 * 1080)},
      {1, 480, 640, "480x720", int64_t{4000000} * 480 * 720 / (480 * 640)},
      {5, 1280, 720, "3840x2160", int64_t{4000000} * 3840 * 2160 / (1280 * 720)},
      {0, 1920, 1080, "", 4000000},
      {6, 1920, 1080, "", 4000000},
      {-1, 1920, 1080, "", 4000000},
      // A record without a picture size: no scaling, no division by zero.
      {2, 0, 0, "", 4000000},
      {2, 641, 0, "", 4000000},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    DubbingVideoInfo video{L"/v/in.mp4", 60000, c.width, c.height, 4000000, "AVC", "AAC"};
    DubbingExportChoices choices;
    choices.sizeIndex = c.index;
    const Json::Value r = BuildDubbingExportRequest(video, {}, {}, choices);
    EXPECT_EQ(JsonGetString(r, "size", ""), c.size);
    // The read above falls back to an empty text, so it cannot tell a missing key from an empty
    // one; this line does.
    EXPECT_EQ(r.isMember("size"), c.size[0] != 0);
    EXPECT_EQ(r["input"]["video"]["vbitrate"].asString(), std::to_string(c.rate));
  }
}

struct RangeCase {
  const char* name;
  std::vector<std::pair<int, int>> muted;
  std::vector<std::pair<int, int>> clips;
  bool includeClips;
  std::vector<std::pair<int, int>> expected;
};

TEST(DubbingExportRequestTest, MutedRangesMerge) {
  // Ranges join only when the next one begins before the current end. In the chain, 500 is below
  // 1000 and extends the end to 2000, 1500 extends it to 3000, and 5000 starts a new range.
  const RangeCase cases[] = {
      {"overlap", {{1000, 3000}, {2000, 5000}}, {}, false, {{1000, 5000}}},
      {"touching stay apart",
       {{1000, 3000}, {3000, 4000}},
       {},
       false,
       {{1000, 3000}, {3000, 4000}}},
      {"same begin keeps larger end", {{1000, 2000}, {1000, 4000}}, {}, false, {{1000, 4000}}},
      {"contained", {{1000, 9000}, {2000, 3000}, {4000, 5000}}, {}, false, {{1000, 9000}}},
      {"chain",
       {{0, 1000}, {500, 2000}, {1500, 3000}, {5000, 6000}},
       {},
       false,
       {{0, 3000}, {5000, 6000}}},
      {"clips with the option", {{2000, 3000}}, {{0, 2500}}, true, {{0, 3000}}},
      {"clips without the option", {{2000, 3000}}, {{0, 2500}}, false, {{2000, 3000}}},
      {"only clips", {}, {{100, 200}}, true, {{100, 200}}},
      {"nothing", {}, {}, true, {}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MufflingElementMap muted;
    AudioElementMap clips;
    // Runs on through both loops, so every id differs and no entry overwrites another: one muted
    // range and one clip become M0 and C1.
    int n = 0;
    for (auto [b, e] : c.muted)
      muted[std::string(1, 'M').append(std::to_string(n++))] = Muted(b, e);
    for (auto [b, e] : c.clips) clips[std::string(1, 'C').append(std::to_string(n++))] = Clip(b, e);
    const std::map<int, int> ranges = CollectMufflingRanges(muted, clips, c.includeClips);
    // The map is keyed by begin, so the ranges come out in ascending order and the expected lists
    // must be written that way.
    const std::vector<std::pair<int, int>> got(ranges.begin(), ranges.end());
    EXPECT_EQ(got, c.expected);
  }
}

TEST(DubbingExportRequestTest, KeysPresentOnlyWithTheirMaterial) {
  DubbingVideoInfo video{L"/v/片头.mp4", 60000, 1280, 720, 1000000, "AVC", ""};
  DubbingExportChoices choices;
  choices.rootDir = L"/store/Temp/";
  choices.output = L"/out/片头.mp4";
  Json::Value r = BuildDubbingExportRequest(video, {}, {}, choices);
  // Absence is checked with isMember because indexing a non-const Json::Value adds the missing key
  // as null.
  EXPECT_FALSE(r["input"].isMember("audio"));
  EXPECT_FALSE(r["input"].isMember("muffling"));
  EXPECT_FALSE(r.isMember("subtitlefile"));
  EXPECT_FALSE(r.isMember("bg_music_file_path"));
  EXPECT_FALSE(r["input"]["video"]["haveaudio"].asBool());
  EXPECT_EQ(r["input"]["video"]["videopath"].asString(), "/v/片头.mp4");
  EXPECT_EQ(r["fileduration"].asInt64(), 60000);
  EXPECT_EQ(r["rootdir"].asString(), "/store/Temp/");
  EXPECT_EQ(r["outputformat"].asString(), ".mp4");
  EXPECT_EQ(r["output"].asString(), "/out/片头.mp4");

  AudioElementMap clips;
  // Added before {A} and earlier in time, so that only ordering by id puts {A} first.
  clips["{B}"] = Clip(1500, 2500, L"/store/Temp/tts1.mp3", 2, 80);
  // The root folder stands in the middle of this path, not at its start, and the channel count is
  // 0.
  clips["{A}"] = Clip(9000, 9500, L"/music/x/store/Temp/y.mp3", 0);
  MufflingElementMap muted;
  muted["{M}"] = Muted(1000, 5000);
  video.audioFormat = "AAC";
  choices.subtitleFile = L"/store/Temp/abc.ass";
  choices.musicPath = L"/music/bg.mp3";
  choices.musicVolume = 50;
  choices.musicDelayText = L"3";
  choices.formatIndex = 1;
  choices.videoVolume = 120;
  r = BuildDubbingExportRequest(video, clips, muted, choices);
  ASSERT_EQ(r["input"]["audio"].size(), 2u);
  // Clip order is the id order, not time; a path only containing the root text keeps it.
  EXPECT_EQ(r["input"]["audio"][0]["audiopath"].asString(), "/music/x/store/Temp/y.mp3");
  EXPECT_EQ(r["input"]["audio"][0]["channel"].asInt(), 1) << "no channel count would break the mix";
  EXPECT_EQ(r["input"]["audio"][1]["audiopath"].asString(), "tts1.mp3");
  EXPECT_EQ(r["input"]["audio"][1]["begin"].asInt(), 1500);
  EXPECT_EQ(r["input"]["audio"][1]["channel"].asInt(), 2);
  EXPECT_EQ(r["input"]["audio"][1]["vol"].asInt(), 80);
  // Clip {A} lies outside 1000 to 5000, so a single range also shows that clips mute nothing under
  // these choices.
  ASSERT_EQ(r["input"]["muffling"].size(), 1u);
  EXPECT_EQ(r["input"]["muffling"][0]["begin"].asInt(), 1000);
  EXPECT_EQ(r["input"]["muffling"][0]["end"].asInt(), 5000);
  EXPECT_TRUE(r["input"]["video"]["haveaudio"].asBool());
  EXPECT_EQ(r["input"]["video"]["vol"].asInt(), 120);
  // The subtitle lies directly under rootDir, so only the part after that prefix remains.
  EXPECT_EQ(r["subtitlefile"].asString(), "abc.ass");
  EXPECT_EQ(r["bg_music_voice"].asInt(), 50);
  // A text, as the engine reads it with its number-from-text rule.
  ASSERT_TRUE(r["bgm_play_delay"].isString());
  EXPECT_EQ(JsonGetInt(r, "bgm_play_delay", -1), 3);
  EXPECT_EQ(r["outputformat"].asString(), ".mov");
}

}  // namespace
