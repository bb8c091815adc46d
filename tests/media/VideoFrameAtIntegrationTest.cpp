// The frame decoded for a time: the one whose display interval holds it, on videos whose frames
// carry their own numbers, with and without reordered frames, turned by an orientation tag.
#include "media/VideoFrameAt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <string>
#include <vector>

#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

namespace {

std::wstring WidePath(const std::string& s) { return platform::Utf8ToWideString(s); }

struct Video {
  const char* name;
  int rate;
  std::vector<std::string> codec;
};

// A name holding "turned" gets an orientation tag of a quarter turn, which FFmpeg's program
// shows turned counter-clockwise.
const std::string& MadeVideo(const Video& video) {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& [name, path] : made)
    if (name == video.name) return path;
  const std::string path = testmedia::Media().folder + video.name;
  if (std::string(video.name).find("turned") != std::string::npos) {
    EXPECT_TRUE(testmedia::MakeNumberedVideo(path + ".upright.mp4", video.rate, video.codec));
    // Only a copy keeps the tag; an encode turns the picture itself.
    EXPECT_TRUE(testmedia::RunFfmpeg(
        {"-i", path + ".upright.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", path}));
  } else {
    EXPECT_TRUE(testmedia::MakeNumberedVideo(path, video.rate, video.codec));
  }
  made.emplace_back(video.name, path);
  return made.back().second;
}

// The picture's rows turned back a quarter turn clockwise.
std::vector<unsigned char> TurnedBack(const std::vector<unsigned char>& rgb, int width,
                                      int height) {
  std::vector<unsigned char> out(rgb.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int b = 0; b < 4; ++b)
        out[(std::size_t(x) * height + (height - 1 - y)) * 4 + b] =
            rgb[(std::size_t(y) * width + x) * 4 + b];
  return out;
}

TEST(VideoFrameAt, TheFrameWhoseIntervalHoldsTheTime) {
  const Video videos[] = {
      {.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}},
      {.name = "frames30b.mp4", .rate = 30, .codec = {"-c:v", "libx264", "-g", "60"}},
      // Key frames far apart: most of the work is before the time.
      {.name = "frames25long.mkv", .rate = 25, .codec = {"-c:v", "libx264", "-g", "250"}},
      // Tagged to be shown turned, as a phone held upright records.
      {.name = "frames25turned.mp4", .rate = 25, .codec = {"-c:v", "libx264"}},
  };
  // A frame's first millisecond, its last, the first frame, the last, a third of a millisecond
  // before a 30 fps frame starts (3333 ms), a scaled-down picture. In this order the reads go on
  // from the one before (the same time again, the next frame's first millisecond), seek forward
  // past a key frame and back.
  const struct {
    int64_t ms;
    int width;
    int height;
  } times[] = {{0, 320, 240},    {1000, 320, 240}, {1039, 320, 240}, {1039, 320, 240},
               {1040, 320, 240}, {3333, 320, 240}, {5990, 320, 240}, {2210, 160, 120}};
  // One decoder for every read, as the preview has: seeks back and forth in a file kept open,
  // and from one file to the next.
  VideoFrameDecoder decoder;
  for (const Video& video : videos) {
    const std::string& path = MadeVideo(video);
    const bool turned = std::string(video.name).find("turned") != std::string::npos;
    for (const auto& t : times) {
      SCOPED_TRACE(std::string(video.name) + " at " + std::to_string(t.ms));
      std::vector<unsigned char> rgb;
      // The turned video is asked for in its upright shape.
      const int width = turned ? t.height : t.width;
      const int height = turned ? t.width : t.height;
      ASSERT_TRUE(decoder.Read({WidePath(path), t.ms, width, height}, rgb));
      ASSERT_EQ(rgb.size(), std::size_t(t.width) * 4 * std::size_t(t.height));
      if (turned) rgb = TurnedBack(rgb, width, height);
      EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), t.width, t.height, t.width * 4),
                t.ms * video.rate / 1000);
    }
  }
  // The one-read form gives the same frame.
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(ReadVideoFrameAt({WidePath(MadeVideo(videos[1])), 2210, 320, 240}, rgb));
  EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), 320, 240, 320 * 4), 2210 * 30 / 1000);
}

TEST(VideoFrameAt, NoFrameWhereThereIsNone) {
  const std::string& path =
      MadeVideo({.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}});
  std::vector<unsigned char> rgb;
  const struct {
    const char* what;
    VideoFrameRequest request;
  } cases[] = {
      {"past the end", {WidePath(path), 9000, 320, 240}},
      {"no such file", {WidePath(path + ".gone"), 1000, 320, 240}},
      {"no video in it",
       {WidePath(testmedia::WriteFile("notes.mp4", "not a video")), 1000, 320, 240}},
      {"no size", {WidePath(path), 1000, 0, 240}},
      {"before the start", {WidePath(path), -1, 320, 240}},
  };
  // Each through a decoder that has just read a frame of the good file, and afresh.
  VideoFrameDecoder decoder;
  for (const auto& c : cases) {
    ASSERT_TRUE(decoder.Read({WidePath(path), 1000, 320, 240}, rgb));
    EXPECT_FALSE(decoder.Read(c.request, rgb)) << c.what;
    EXPECT_FALSE(ReadVideoFrameAt(c.request, rgb)) << c.what;
  }
  EXPECT_FALSE(decoder.Read({WidePath(path), 2000, 320, 240}, rgb, [] { return true; }))
      << "told to give up";
  EXPECT_FALSE(ReadVideoFrameAt({WidePath(path), 1000, 320, 240}, rgb, [] { return true; }))
      << "told to give up";
  // A read that gave up leaves the decoder fit for the next.
  ASSERT_TRUE(decoder.Read({WidePath(path), 1000, 320, 240}, rgb));
  EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), 320, 240, 320 * 4), 25);
}

}  // namespace

namespace {

// Pictures delivered to this thread, waited for in its event loop.
struct Deliveries {
  std::vector<VideoFrameReader::Picture> pictures;
  VideoFrameReader reader{[this](VideoFrameReader::Picture& p) { pictures.push_back(p); }};

  // The next picture; an empty one without pixels when none came.
  VideoFrameReader::Picture Next() {
    QDeadlineTimer deadline(30000);
    while (pictures.empty() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (pictures.empty()) return {};
    VideoFrameReader::Picture first = pictures.front();
    pictures.erase(pictures.begin());
    return first;
  }
};

int Number(const VideoFrameReader::Picture& p) {
  return p.rgb32.empty() ? -1
                         : testmedia::FrameNumberIn(p.rgb32.data(), p.width, p.height, p.width * 4);
}

TEST(VideoFrameReader, OnlyTheNewestRequestIsAnsweredWhateverWasPrepared) {
  const std::wstring plain = WidePath(
      MadeVideo({.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}}));
  const std::wstring reordered = WidePath(
      MadeVideo({.name = "frames30b.mp4", .rate = 30, .codec = {"-c:v", "libx264", "-g", "60"}}));
  Deliveries d;
  // Prepared, then asked twice before the loop runs: only the second is answered.
  d.reader.Prepare(plain);
  d.reader.Request({plain, 1000, 320, 240});
  const uint64_t newest = d.reader.Request({plain, 2210, 320, 240});
  VideoFrameReader::Picture p = d.Next();
  EXPECT_EQ(p.request, newest);
  EXPECT_EQ(Number(p), 55);
  // Another file prepared while one is open; a preparation that fails costs the next read
  // nothing.
  const struct {
    std::wstring prepared;
    VideoFrameRequest request;
    int frame;
  } cases[] = {
      {reordered, {reordered, 1000, 320, 240}, 30},
      {plain + L".gone", {plain, 3333, 320, 240}, 83},
      {reordered, {plain, 500, 320, 240}, 12},
      // A file that cannot be read is answered with a picture without pixels.
      {plain, {plain + L".gone", 500, 320, 240}, -1},
  };
  for (const auto& c : cases) {
    d.reader.Prepare(c.prepared);
    const uint64_t asked = d.reader.Request(c.request);
    p = d.Next();
    EXPECT_EQ(p.request, asked);
    EXPECT_EQ(Number(p), c.frame) << c.request.timeMs;
  }
  EXPECT_TRUE(d.pictures.empty());
}

}  // namespace
