/*
 * Passes real media files through DescribeMediaFile with the system's MediaInfo library and checks
 * the JSON it fills in: formats, sizes, rates and length. Describe supplies the library and no
 * callbacks, so those results carry no cover; the anamorphic test adds a cover callback of its own
 * to see which size is asked for. The video fixtures are made on first use and shared by the whole
 * program, so a test must not change them.
 */
#include <gtest/gtest.h>

#include "media/MediaFixtures.h"
#include "media/MediaInfoLibrary.h"
#include "media/MediaInfoReader.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

#include <filesystem>

namespace {

// A different set from testmedia::Media(), which the audio and picture tests name in full.
const testmedia::InfoFixtures& Media() { return testmedia::InfoMedia(); }

// EXPECT is used because ASSERT needs a function returning void; after a failure the caller's
// checks still run on whatever was filled in.
Json::Value Describe(const std::string& path) {
  MediaInfoSources sources;
  sources.library = &MediaInfoLibrary::Instance();
  Json::Value result;
  std::string msg;
  EXPECT_TRUE(DescribeMediaFile(platform::Utf8ToWideString(path), sources, result, msg)) << path;
  return result;
}

TEST(MediaInfoIntegration, TheSystemLibraryLoadsWithEveryEntryPoint) {
  // 1 means loaded; a library that cannot be loaded gives -1.
  EXPECT_EQ(MediaInfoLibrary::Instance().LoadMediaInfo(), 1);
  EXPECT_EQ(MediaInfoLibrary::EntryPointNames().size(), 28u);
}

TEST(MediaInfoIntegration, VideoWithAudio) {
  // The second file is a copy of the first, so the same values must come back and only the
  // handling of its name differs.
  for (const std::string& path : {Media().video, Media().oddName}) {
    const Json::Value info = Describe(path);
    EXPECT_EQ(info["fileType"].asInt(), 0) << path;
    EXPECT_EQ(info["fileFormat"].asString(), "MPEG-4");
    EXPECT_EQ(info["videoFormat"].asString(), "MPEG-4 Visual");
    EXPECT_EQ(info["width"].asInt(), 320);
    EXPECT_EQ(info["height"].asInt(), 240);
    EXPECT_EQ(info["fps"].asInt(), 25);
    // AAC is stored in frames of 1024 samples, so the length need not be exactly 1000 ms.
    EXPECT_NEAR(info["duration"].asInt(), 1000, 100);
    EXPECT_NEAR(info["dar"].asDouble(), 4.0 / 3, 0.01);
    EXPECT_EQ(info["audioFormat"].asString(), "AAC");
    EXPECT_EQ(info["channels"].asInt(), 2);
    EXPECT_EQ(info["freq"].asInt(), 44100);
    EXPECT_GT(info["overallbitrate"].asInt(), 0);
    EXPECT_EQ(info["realwidth"].asInt(), 320);
    EXPECT_EQ(info["realheight"].asInt(), 240);
    EXPECT_EQ(info["file"].asString(), path);
    EXPECT_FALSE(info.isMember("cover"));
  }
}

TEST(MediaInfoIntegration, AnamorphicVideoShowsItsDisplayedSizeAndAsksForAScaledCover) {
  MediaInfoSources sources;
  sources.library = &MediaInfoLibrary::Instance();
  // A value the reader would not ask for, so a callback that is never called can be told from one
  // called with an empty size.
  std::wstring askedSize = L"unset";
  sources.grabCover = [&](const std::wstring& size) {
    askedSize = size;
    return std::wstring(L"/covers/1.jpg");
  };
  Json::Value info;
  std::string msg;
  ASSERT_TRUE(
      DescribeMediaFile(platform::Utf8ToWideString(Media().anamorphic), sources, info, msg));
  // The stored size stays 320x240. Its pixels are 4/3 as wide as high, which makes the picture
  // 16:9, and 320 x 9 / 16 = 180.
  EXPECT_EQ(info["width"].asInt(), 320);
  EXPECT_EQ(info["realwidth"].asInt(), 320);
  // Shown 16:9: the width stays and the height shrinks.
  EXPECT_EQ(info["realheight"].asInt(), 180);
  EXPECT_EQ(askedSize, L"320x180");
  EXPECT_EQ(info["cover"].asString(), "/covers/1.jpg");
}

TEST(MediaInfoIntegration, AudioFiles) {
  const auto& media = testmedia::Media();
  const struct {
    std::string path;
    const char* format;
    int channels;
    int freq;
  } cases[] = {{media.mp3, "MPEG Audio", 1, 22050},
               {media.wav, "PCM", 1, 8000},
               {media.m4a, "AAC", 1, 22050}};
  for (const auto& c : cases) {
    const Json::Value info = Describe(c.path);
    EXPECT_EQ(info["fileType"].asInt(), 1) << c.path;
    EXPECT_EQ(info["audioFormat"].asString(), c.format) << c.path;
    EXPECT_EQ(info["channels"].asInt(), c.channels) << c.path;
    EXPECT_EQ(info["freq"].asInt(), c.freq) << c.path;
    EXPECT_NEAR(info["duration"].asInt(), 1000, 100) << c.path;  // encoder padding
    EXPECT_FALSE(info.isMember("width")) << c.path;
    // A missing key of a const Json::Value reads as null, and null as 0, so this holds whether the
    // key is 0 or left out.
    EXPECT_EQ(info["realwidth"].asInt(), 0) << c.path;
  }
}

TEST(MediaInfoIntegration, ImagesTextAndEmptyFilesAreNotMedia) {
  const std::string text = testmedia::WriteFile("notes.txt", "just some text\n");
  // The name ends like a video's, so the answer has to come from the content.
  const std::string empty = testmedia::WriteFile("empty.mp4", "");
  const std::string png = testmedia::Media().still;
  for (const std::string& path : {png, text, empty}) {
    const Json::Value info = Describe(path);
    EXPECT_EQ(info["fileType"].asInt(), -1) << path;
    EXPECT_FALSE(info.isMember("duration")) << path;
    EXPECT_EQ(info["realwidth"].asInt(), 0) << path;
  }
  // A picture's format is still reported; it is fileType that says it is not audio or video.
  EXPECT_EQ(Describe(png)["fileFormat"].asString(), "PNG");
}

}  // namespace
