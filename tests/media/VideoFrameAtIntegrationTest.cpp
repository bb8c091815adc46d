// The frame FFmpeg decodes for a time: the one whose display interval holds it, on videos whose
// frames carry their own numbers, with and without reordered frames.
#include "media/VideoFrameAt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"

namespace {

// The program the plug-in holds is the system's own.
const wchar_t kFFmpeg[] = L"/usr/bin/ffmpeg";

std::wstring WidePath(const std::string& s) { return platform::Utf8ToWideString(s); }

struct Video {
  const char* name;
  int rate;
  std::vector<std::string> codec;
};

const std::string& MadeVideo(const Video& video) {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& [name, path] : made)
    if (name == video.name) return path;
  const std::string path = testmedia::Media().folder + video.name;
  EXPECT_TRUE(testmedia::MakeNumberedVideo(path, video.rate, video.codec));
  made.emplace_back(video.name, path);
  return made.back().second;
}

TEST(VideoFrameAt, TheFrameWhoseIntervalHoldsTheTime) {
  const Video videos[] = {
      {.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}},
      {.name = "frames30b.mp4", .rate = 30, .codec = {"-c:v", "libx264", "-g", "60"}},
  };
  // A frame's first millisecond, its last, the first frame, the last, a third of a millisecond
  // before a 30 fps frame starts (3333 ms), a scaled-down picture.
  const struct {
    int64_t ms;
    int width;
    int height;
  } times[] = {{0, 320, 240},    {1000, 320, 240}, {1039, 320, 240},
               {3333, 320, 240}, {5990, 320, 240}, {2210, 160, 120}};
  for (const Video& video : videos) {
    const std::string& path = MadeVideo(video);
    for (const auto& t : times) {
      SCOPED_TRACE(std::string(video.name) + " at " + std::to_string(t.ms));
      std::vector<unsigned char> rgb;
      ASSERT_TRUE(ReadVideoFrameAt({kFFmpeg, WidePath(path), t.ms, t.width, t.height}, rgb));
      ASSERT_EQ(rgb.size(), std::size_t(t.width) * 4 * std::size_t(t.height));
      EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), t.width, t.height, t.width * 4),
                t.ms * video.rate / 1000);
    }
  }
}

TEST(VideoFrameAt, NoFrameWhereThereIsNone) {
  const std::string& path =
      MadeVideo({.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}});
  std::vector<unsigned char> rgb;
  const struct {
    const char* what;
    VideoFrameRequest request;
  } cases[] = {
      {"past the end", {kFFmpeg, WidePath(path), 9000, 320, 240}},
      {"no such file", {kFFmpeg, WidePath(path + ".gone"), 1000, 320, 240}},
      {"no program", {L"/nonexistent/ffmpeg", WidePath(path), 1000, 320, 240}},
      {"no size", {kFFmpeg, WidePath(path), 1000, 0, 240}},
      {"before the start", {kFFmpeg, WidePath(path), -1, 320, 240}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ReadVideoFrameAt(c.request, rgb)) << c.what;
  }
  EXPECT_FALSE(ReadVideoFrameAt({kFFmpeg, WidePath(path), 1000, 320, 240}, rgb, [] {
    return true;
  })) << "told to give up";
}

}  // namespace
