/*
 * Checks the reader's text and size helpers against tables of values, then DescribeMediaFile with
 * a missing file or without a MediaInfo library. No real media is needed: the helpers get
 * hand-written input, and the file calls get a short text under a video's name. The library tests
 * tell a load that failed from one never tried by the log, since both return the same value.
 */
#include "media/MediaInfoReader.h"

#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MediaInfoReader, TimeTextToMs) {
  // Pieces count from the right as seconds, minutes and hours: 1 x 3600 + 2 x 60 + 3.5 = 3723.5 s.
  // An empty last piece is dropped, so "1:" is one second. More than three pieces, or a number
  // that is not finite, gives 0.
  const struct {
    const char* text;
    int ms;
  } cases[] = {{"01:02:03.5", 3723500},
               {"123456", 123456000},
               {"1:2", 62000},
               {"02:03.25", 123250},
               {"", 0},
               {"1:2:3:4", 0},
               {"1:", 1000},
               {"1e400", 0},
               {"nan", 0}};
  for (const auto& c : cases) EXPECT_EQ(TimeTextToMs(c.text), c.ms) << c.text;
}

TEST(MediaInfoReader, AspectRatioText) {
  EXPECT_NEAR(ParseAspectRatio("16:9"), 16.0 / 9, 1e-9);
  EXPECT_DOUBLE_EQ(ParseAspectRatio("1.333"), 1.333);
  // 0 stands for "no ratio"; ComputeDisplayedSize answers it with the stored size.
  EXPECT_DOUBLE_EQ(ParseAspectRatio(""), 0);
  EXPECT_DOUBLE_EQ(ParseAspectRatio("4:0"), 0);
}

TEST(MediaInfoReader, DisplayedSize) {
  // One side is kept and the other shrinks, so no row enlarges the picture: 1440 / (16/9) = 810
  // lowers the height, while 720x480 at 1.0 would need 720 rows and narrows to 480 instead. The
  // rounded ratio 1.778 gives 1920 / 1.778 = 1079.9, which still counts as the stored size.
  const struct {
    int w, h;
    double dar;
    int shownW, shownH;
    bool stored;
  } cases[] = {
      {1440, 1080, 16.0 / 9, 1440, 810, false},
      {720, 576, 4.0 / 3, 720, 540, false},
      {1920, 1080, 1.778, 1920, 1080, true},
      {720, 480, 1.0, 480, 480, false},  // narrower than stored: the width shrinks
      {0, 0, 0, 0, 0, true},             // no video
      {640, 480, 0, 640, 480, true},     // no aspect ratio: never a width of 0
      {640, 480, NAN, 640, 480, true},
      {640, 480, -1, 640, 480, true},
  };
  // NAN makes every ordered comparison false, so a test for `dar <= 0` alone would let it through
  // to the arithmetic.
  for (const auto& c : cases) {
    const DisplayedSize size = ComputeDisplayedSize(c.w, c.h, c.dar);
    EXPECT_EQ(size.width, c.shownW) << c.w << "x" << c.h << " " << c.dar;
    EXPECT_EQ(size.height, c.shownH) << c.w << "x" << c.h << " " << c.dar;
    EXPECT_EQ(size.stored, c.stored) << c.w << "x" << c.h << " " << c.dar;
  }
}

TEST(MediaInfoReader, ProbedFrameRate) {
  // The fraction is cut off, not rounded: 29.97 becomes 29.
  EXPECT_EQ(
      ParseProbedFrameRate("Stream #0:0: Video: h264, yuv420p, 320x240, 29.97 fps, 29.97 tbr"), 29);
  EXPECT_EQ(ParseProbedFrameRate("Video: rawvideo, 25 fps, 25 tbr"), 25);
  EXPECT_EQ(ParseProbedFrameRate("no rate here"), 0);
  // The rate is recognised by the comma in front of it, so a number that opens the text does not
  // count.
  EXPECT_EQ(ParseProbedFrameRate("29 fps, without a comma before"), 0);
}

TEST(MediaInfoReader, MissingFileIsRefusedAndLeavesTheResultAlone) {
  testing_support::TempFolder folder;
  // The last path is a folder that exists; it is refused like a missing file.
  for (const std::wstring& path : {std::wstring(), folder.Wide("missing.mp4"), folder.wstr()}) {
    Json::Value result;
    std::string msg;
    EXPECT_FALSE(DescribeMediaFile(path, {}, result, msg));
    EXPECT_EQ(msg, "输入文件不存在!");
    EXPECT_TRUE(result.isNull());
  }
}

// Only a load that was tried and failed is an error worth a log line: the reader's own stand-in
// for "no library given" is built at the first media use of every run.
TEST(MediaInfoReader, OnlyAFailedLoadIsLoggedAsAnError) {
  const struct {
    const char* name;
    std::vector<std::string> candidates;
    int logged;
  } cases[] = {
      {"no candidate", {}, 0},
      {"no such library", {"libno-such-library.so"}, 1},
  };
  for (const auto& c : cases) {
    // Set up before the library, so entries from its constructor and from LoadMediaInfo both
    // count, and made anew for each case so counts start at 0.
    testing_support::LogCapture log;
    const MediaInfoLibrary library(c.candidates);
    EXPECT_EQ(library.LoadMediaInfo(), -1) << c.name;
    EXPECT_EQ(log.Count(L"MediaInfo library not loaded"), c.logged) << c.name;
    // The entry names the file that logs it, so a maintainer finds the line it gives.
    EXPECT_EQ(log.Count(L"| File: MediaInfoLibrary.cpp | Line:"), c.logged) << c.name;
  }
  testing_support::LogCapture log;
  testing_support::TempFolder folder;
  folder.Write("a.mp4", "not really");
  Json::Value result;
  std::string msg;
  EXPECT_TRUE(DescribeMediaFile(folder.Wide("a.mp4"), MediaInfoSources{}, result, msg));
  EXPECT_EQ(log.Count(L"not loaded"), 0);
}

TEST(MediaInfoReader, WithoutTheLibraryTheCallStillSucceeds) {
  testing_support::TempFolder folder;
  folder.Write("a.mp4", "not really");
  const MediaInfoLibrary absent({folder.Utf8("libmediainfo.so.0"), "libno-such-library.so"});
  EXPECT_EQ(absent.LoadMediaInfo(), -1);
  MediaInfoSources sources;
  sources.library = &absent;
  bool probed = false;
  sources.probeFrameRate = [&] {
    probed = true;
    return 0;
  };
  Json::Value result;
  // Old text shows that a successful call clears the message.
  std::string msg = "old";
  EXPECT_TRUE(DescribeMediaFile(folder.Wide("a.mp4"), sources, result, msg));
  EXPECT_EQ(msg, "");
  EXPECT_EQ(result["fileType"].asInt(), -1);
  EXPECT_EQ(result["realwidth"].asInt(), 0);
  EXPECT_EQ(result["realheight"].asInt(), 0);
  EXPECT_EQ(result["file"].asString(), folder.Utf8("a.mp4"));
  EXPECT_FALSE(result["fileid"].asString().empty());
  // An unknown length is left out, not reported as 0.
  EXPECT_FALSE(result.isMember("duration"));
  // With no video found there is no frame rate to look for, so FFmpeg need not be started.
  EXPECT_FALSE(probed);
}

}  // namespace
