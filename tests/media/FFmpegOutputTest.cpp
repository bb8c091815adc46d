#include "media/FFmpegOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// FFmpeg's own last lines for the failures a user can mend, as Debian's FFmpeg prints them.
TEST(FFmpegOutputFailureCause, FFmpegsWordsNameTheCause) {
  const struct {
    const char* output;
    FailureCause cause;
  } cases[] = {
      {"[mp3 @ 0x55] Error writing trailer of /m/a.mp3: No space left on device\n",
       FailureCause::kDiskFull},
      {"av_interleaved_write_frame(): Disk quota exceeded\n", FailureCause::kDiskFull},
      {"[out#0/mp3 @ 0x5] Error opening output /m/a.mp3: Read-only file system\n",
       FailureCause::kNoWritePermission},
      {"/home/u/out/a.mp3: Permission denied\n", FailureCause::kNoWritePermission},
      {"Output file #0 does not contain any stream\n", FailureCause::kNoSoundTrack},
      {"[out#0/mp3 @ 0x5] Output file does not contain any stream\n", FailureCause::kNoSoundTrack},
      {"/tmp/噪声.wav: Invalid data found when processing input\n", FailureCause::kNotAudio},
      {"Conversion failed!\n", FailureCause::kNone},
      {"", FailureCause::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FFmpegOutputFailureCause(c.output), c.cause) << c.output;
  }
}

// A folder on the output's way is missing; the same words about an input are another matter.
TEST(FFmpegOutputFailureCause, NoSuchFileIsFoundForTheOutputNamed) {
  const std::string output = "/m/只读/视频转音频/.qvpart12.mp3";
  EXPECT_TRUE(FFmpegOutputFindsNoSuchFile(
      "  Stream #0:0: Audio: pcm_s16le\n" + output + ": No such file or directory\n", output));
  EXPECT_TRUE(FFmpegOutputFindsNoSuchFile(
      "[out#0 @ 0x5] Error opening output " + output + ": No such file or directory\n", output));
  EXPECT_FALSE(FFmpegOutputFindsNoSuchFile("/m/in.mp4: No such file or directory\n", output));
  EXPECT_FALSE(FFmpegOutputFindsNoSuchFile(output + ": Read-only file system\n", output));
  EXPECT_FALSE(FFmpegOutputFindsNoSuchFile("", output));
  EXPECT_FALSE(FFmpegOutputFindsNoSuchFile("a: No such file or directory", ""));
}

TEST(FFmpegTimeToSeconds, ReadsHoursMinutesSecondsAndDropsTheFraction) {
  const struct {
    const char* text;
    int seconds;
  } cases[] = {
      {"00:01:40.00", 100}, {" 01:02:03.99", 3723}, {"00:00:06.04", 6}, {"N/A", 0}, {"", 0},
      {"12", 12 * 3600},    {"0 0:0 1:0 5.5", 65}};
  for (const auto& c : cases) EXPECT_EQ(FFmpegTimeToSeconds(c.text), c.seconds) << c.text;
}

TEST(FFmpegLineCutter, CutsAtTheFirstLineFeedElseAtTheFirstCarriageReturn) {
  const struct {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string pending;
  } cases[] = {
      {{"a\nb\n"}, {"a", "b"}, ""},
      {{"x1\rx2\ry\n"}, {"x1\rx2\ry"}, ""},  // an LF anywhere wins over earlier CRs
      {{"x1\rx2\r"}, {"x1", "x2"}, ""},
      {{"par", "tial\r", "rest"}, {"partial"}, "rest"},
      {{"no line end at all"}, {}, "no line end at all"},
      {{std::string("ab\0cd\n", 6), "e\n"}, {"abe"}, ""},  // a chunk is C text
      {{"\r\n"}, {"\r"}, ""},
  };
  for (const auto& c : cases) {
    FFmpegLineCutter cutter;
    std::vector<std::string> lines;
    for (const std::string& chunk : c.chunks) {
      cutter.Feed(chunk, [&](const std::string& line) { lines.push_back(line); });
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(cutter.Pending(), c.pending);
  }
}

TEST(FFmpegLineCutter, KeepsOnlyTheTailOfOutputThatNeverEndsALine) {
  FFmpegLineCutter cutter;
  const std::string block(100000, 'x');
  for (int i = 0; i < 10; ++i) cutter.Feed(block, {});
  EXPECT_EQ(cutter.Pending().size(), FFmpegLineCutter::kMaxPending);
}

// The task's progress members, as the parser sees them.
struct ProgressFields {
  int _mediaDuration = 0;
  int _cutDuration = 0;
  int _lastPercent = 0;
  int64_t _lastProgressTime = 0;
  int _progressOffset = 0;
  int _progressScale = 100;
};

struct ParserRun {
  ProgressFields task;
  int64_t clock = 1000;
  std::vector<int> posted;
  void Line(const std::string& line) {
    ParseFFmpegProgressLine(
        task, line, [this] { return clock; }, [this](int value) { posted.push_back(value); });
  }
};

TEST(ParseFFmpegProgress, TakesTheTotalFromDurationAndScalesThePercentage) {
  const struct {
    int scale;
    int offset;
    int expected;
  } cases[] = {{100, 0, 50}, {40, 10, 30}, {50, 50, 75}};
  for (const auto& c : cases) {
    ParserRun run;
    run.task._progressScale = c.scale;
    run.task._progressOffset = c.offset;
    run.Line("  Duration: 00:01:40.00, start: 0.000000, bitrate: 128 kb/s");
    EXPECT_EQ(run.task._mediaDuration, 100);
    EXPECT_TRUE(run.posted.empty());
    run.Line("frame=  1 time=00:00:50.00 bitrate=1.0kbits/s");
    EXPECT_EQ(run.posted, std::vector<int>{c.expected});
    EXPECT_EQ(run.task._lastPercent, 50);
  }
}

TEST(ParseFFmpegProgress, EdgeCases) {
  {  // "N/A" gives no total; the next line looks for "Duration:" again.
    ParserRun run;
    run.Line("  Duration: N/A, start: 0.0");
    run.Line("time=00:00:10.00 bitrate=x");
    EXPECT_TRUE(run.posted.empty());
    run.Line("  Duration: 00:00:20.00, start: 0.0");
    run.Line("time=00:00:10.00 bitrate=x");
    EXPECT_EQ(run.posted, std::vector<int>{50});
  }
  {  // A time beyond the total counts as 100; the cut duration takes precedence.
    ParserRun run;
    run.task._mediaDuration = 1000;
    run.task._cutDuration = 10;
    run.Line("time=00:05:00.00 bitrate=x");
    EXPECT_EQ(run.posted, std::vector<int>{100});
  }
  {  // Two lines within one clock second: only the first posts; a repeat posts nothing.
    ParserRun run;
    run.task._mediaDuration = 100;
    run.Line("time=00:00:10.00 x");
    run.Line("time=00:00:20.00 x");
    run.clock += 1;
    run.Line("time=00:00:20.00 x");
    run.Line("time=00:00:30.00 x");
    run.clock += 1;
    run.Line("time=00:00:20.00 x");
    EXPECT_EQ(run.posted, (std::vector<int>{10, 20}));
  }
  {  // Two records in one line: the last one wins; one without a blank behind it ends the search.
    ParserRun run;
    run.task._mediaDuration = 100;
    run.Line("time=00:00:10.00 a\rtime=00:00:40.00 b\rtime=00:00:90.00");
    EXPECT_EQ(run.posted, std::vector<int>{40});
  }
  {  // A "Duration:" without the comma behind it.
    ParserRun run;
    run.Line("Duration: 00:01:00.00");
    EXPECT_EQ(run.task._mediaDuration, 0);
  }
}

}  // namespace
