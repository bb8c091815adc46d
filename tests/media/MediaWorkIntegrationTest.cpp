/*
 * Runs the media-information job, type 1, from its JSON parameters to its final message, and calls
 * ProbeFrameRate and GrabCoverFrame directly on tasks that are never run. RunType1 registers the
 * work functions, runs the task in place and collects what it posts. The folder given as
 * "ffmpegpath" supplies the FFmpeg program and also receives the pictures in its "cover"
 * sub-folder, so each test brings its own. A fake FFmpeg shows that a failed cover does not fail
 * the job.
 */
#include "media/MediaInfoWork.h"

#include "MediaJobSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "imaging/CxImage.h"
#include "media/FakeFFmpeg.h"
#include "media/MediaFixtures.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing_support::TempFolder;

// A plug-in folder holding the system's FFmpeg, as the plug-in install links it.
struct CoverPlugIn : media_test::PlugIn {
  // Given an error code, the iterator of a missing folder is simply at its end, so "no cover
  // folder" reads as an empty list and does not throw.
  std::vector<std::string> CoverFolder() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "cover", error)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

using Outcome = media_test::JobMessages;

Outcome RunType1(const Json::Value& params) {
  // Registered on each call, so no test depends on another having run first.
  RegisterMediaWorkFunctions();
  Outcome outcome;
  // The callback refers to the local `outcome`, so every message has to arrive before Run returns.
  FFMpegFuncTask task(
      1, "0", "", JsonToString(params),
      [&](const std::shared_ptr<FFMpegFuncMsg>& m) { outcome.messages.push_back(m); });
  TaskContext context;
  task.Run(&context);
  return outcome;
}

TEST(MediaWork, MediaInfoWithACoverOfTheDisplayedSize) {
  CoverPlugIn plugIn;
  // The anamorphic file is stored as 320x240 but must give a cover of 320x180, the size at which
  // it is shown.
  const struct {
    std::string path;
    int coverWidth;
    int coverHeight;
  } cases[] = {{testmedia::InfoMedia().video, 320, 240},
               {testmedia::InfoMedia().anamorphic, 320, 180},
               {testmedia::InfoMedia().oddName, 320, 240}};
  for (const auto& c : cases) {
    Json::Value params;
    params["ffmpegpath"] = plugIn.Path();
    params["input"] = c.path;
    params["getcover"] = true;
    const Outcome outcome = RunType1(params);
    // This job posts its result and no progress. The check also guards Final(), which reads the
    // last message and needs at least one.
    ASSERT_EQ(outcome.messages.size(), 1u);
    const FFMpegFuncMsg& msg = outcome.Final();
    ASSERT_TRUE(msg.isSuccess) << msg.msg;
    const std::string cover = msg.result["cover"].asString();
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(cover.rfind(plugIn.Path() + "cover/", 0), 0u) << cover;
    CxImage image;
    ASSERT_TRUE(image.Load(platform::Utf8ToWideString(cover))) << cover;
    EXPECT_EQ(image.GetType(), CXIMAGE_FORMAT_JPG);
    EXPECT_EQ(image.GetWidth(), c.coverWidth) << c.path;
    EXPECT_EQ(image.GetHeight(), c.coverHeight) << c.path;
  }
  // Only the covers: no staging names left behind.
  for (const std::string& name : plugIn.CoverFolder()) EXPECT_NE(name[0], '.') << name;
  // One cover for each input: two of them have equal sizes and contents, and still neither
  // replaces the other.
  EXPECT_EQ(plugIn.CoverFolder().size(), 3u);
}

TEST(MediaWork, ARelativeInputIsReadAgainstTheProgramsFolder) {
  CoverPlugIn plugIn;
  const std::filesystem::path before = std::filesystem::current_path();
  const std::filesystem::path video = testmedia::InfoMedia().video;
  // The working folder becomes the one above the media folder, so the input is just that folder's
  // name and the file's.
  std::filesystem::current_path(video.parent_path().parent_path());
  Json::Value params;
  params["ffmpegpath"] = plugIn.Path();
  params["input"] = (video.parent_path().filename() / video.filename()).string();
  params["getcover"] = true;
  const Outcome outcome = RunType1(params);
  // The working folder belongs to the whole process. It is put back before the first ASSERT, which
  // could leave the test early and move every later test.
  std::filesystem::current_path(before);
  ASSERT_TRUE(outcome.Final().isSuccess);
  EXPECT_EQ(outcome.Final().result["width"].asInt(), 320);
  // Checked from the old working folder, so the cover's path must not depend on the one the job
  // ran in.
  EXPECT_TRUE(std::filesystem::exists(outcome.Final().result["cover"].asString()));
}

TEST(MediaWork, BadInputsEndWithOneFinalMessage) {
  CoverPlugIn plugIn;
  const std::string text = testmedia::WriteFile("plain.txt", "hello\n");
  const std::string empty = testmedia::WriteFile("zero.mp4", "");
  // An input of the wrong JSON type, or one naming a folder, is answered like a missing file. A
  // readable file that is not media succeeds with fileType -1. The last column is not looked at in
  // the failing rows.
  const struct {
    Json::Value input;
    bool success;
    const char* msg;
    int fileType;
  } cases[] = {
      {Json::Value(testmedia::Media().folder + "missing.mp4"), false, "输入文件不存在!", 0},
      {Json::Value(""), false, "输入文件不存在!", 0},
      {Json::Value(Json::arrayValue), false, "输入文件不存在!", 0},
      {Json::Value(42), false, "输入文件不存在!", 0},
      {Json::Value(testmedia::Media().folder), false, "输入文件不存在!", 0},
      {Json::Value(text), true, "", -1},
      {Json::Value(empty), true, "", -1},
      {Json::Value(testmedia::InfoMedia().oddName), true, "", 0}};
  for (const auto& c : cases) {
    Json::Value params;
    params["ffmpegpath"] = plugIn.Path();
    params["input"] = c.input;
    params["getcover"] = true;
    const Outcome outcome = RunType1(params);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.Final().isSuccess, c.success) << JsonToString(c.input);
    EXPECT_EQ(outcome.Final().msg, c.msg) << JsonToString(c.input);
    if (c.success) {
      EXPECT_EQ(outcome.Final().result["fileType"].asInt(), c.fileType) << JsonToString(c.input);
    } else {
      // Only why, for the user.
      Json::Value failed;
      failed["reason"] = c.msg;
      // The whole object is compared, so any further key in a failed result breaks the test.
      EXPECT_EQ(outcome.Final().result, failed) << JsonToString(c.input);
    }
  }
}

TEST(MediaWork, AFailingFFmpegLeavesNoCoverButTheInformationStands) {
  // `$$` is the shell's own process number, so the first fake dies by a signal and the second ends
  // with an error code; the job must treat both alike.
  for (const char* tail : {"kill -SEGV $$", "exit 1"}) {
    testing_support::FakeFFmpeg broken({"", tail, 0});
    Json::Value params;
    params["ffmpegpath"] = platform::WideToUtf8String(broken.Folder());
    params["input"] = testmedia::InfoMedia().video;
    params["getcover"] = true;
    const Outcome outcome = RunType1(params);
    ASSERT_TRUE(outcome.Final().isSuccess);
    // The size comes from the MediaInfo library, so it is known even though FFmpeg fails.
    EXPECT_EQ(outcome.Final().result["width"].asInt(), 320);
    const std::string cover = outcome.Final().result["cover"].asString();
    // The path is reported although no file stands there, so whoever uses it has to check that it
    // exists.
    EXPECT_FALSE(cover.empty());
    EXPECT_FALSE(std::filesystem::exists(cover));
    // On an error is_empty answers false, so this also requires the cover folder to have been
    // made.
    std::error_code error;
    EXPECT_TRUE(
        std::filesystem::is_empty(platform::WideToUtf8String(broken.Folder()) + "cover", error));
  }
}

TEST(MediaWork, ProbeFrameRateReadsFFmpegsDescription) {
  CoverPlugIn plugIn;
  // The task is not run, so the program's path is set by hand below.
  FFMpegFuncTask task(1, "0", "", "{}", [](const std::shared_ptr<FFMpegFuncMsg>&) {});
  task._ffmpegExe = platform::Utf8ToWideString(plugIn.Path() + "ffmpeg");
  // 30000/1001 is 29.97, cut to 29.
  EXPECT_EQ(ProbeFrameRate(task, platform::Utf8ToWideString(testmedia::InfoMedia().ntsc)), 29);
  EXPECT_EQ(ProbeFrameRate(task, platform::Utf8ToWideString(testmedia::InfoMedia().video)), 25);
  // Sound alone has no video stream to take a rate from.
  EXPECT_EQ(ProbeFrameRate(task, platform::Utf8ToWideString(testmedia::Media().mp3)), 0);
  // Without a program to start, the answer is 0 as well, the same as for "no rate found".
  task._ffmpegExe.clear();
  EXPECT_EQ(ProbeFrameRate(task, platform::Utf8ToWideString(testmedia::InfoMedia().ntsc)), 0);
}

TEST(MediaWork, ACoverThatCannotBeWrittenIsReportedAndLeavesNothing) {
  CoverPlugIn plugIn;
  TempFolder out;
  // A plain file, so no folder can be made in its place and "file/cover.jpg" cannot be written.
  out.Write("file", "x");
  FFMpegFuncTask task(1, "0", "", "{}", [](const std::shared_ptr<FFMpegFuncMsg>&) {});
  task._ffmpegExe = platform::Utf8ToWideString(plugIn.Path() + "ffmpeg");
  const std::wstring input = platform::Utf8ToWideString(testmedia::InfoMedia().video);
  std::wstring blocked = out.Wide("file/cover.jpg");
  EXPECT_FALSE(GrabCoverFrame(task, input, nullptr, blocked, L""));
  // The folder "new" does not exist yet; the call has to make it.
  std::wstring cover = out.Wide("new/cover.jpg");
  EXPECT_TRUE(GrabCoverFrame(task, input, nullptr, cover, L"160x120"));
  // The call may change the path it is given, and here it must leave it as it was.
  EXPECT_EQ(cover, out.Wide("new/cover.jpg"));
  CxImage image;
  ASSERT_TRUE(image.Load(out.Wide("new/cover.jpg")));
  // The video is 320 wide, so 160 shows that the requested size was applied.
  EXPECT_EQ(image.GetWidth(), 160);
}

}  // namespace
