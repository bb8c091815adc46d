// The videos the dubbing page takes: up to 2 GB and 30 minutes, and of dropped files only a video.
#include "DubbingPageFixture.h"
#include "Task/FFMpegFuncTask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace dubbing_page;

namespace {

TEST_F(DubbingPageTest, VideoLimitsOfSizeAndLength) {
  dir.Write("big.mp4", "");
  dir.Write("bigger.mp4", "");
  std::filesystem::resize_file(dir.path() / "big.mp4", 2147483648ull);
  std::filesystem::resize_file(dir.path() / "bigger.mp4", 2147483649ull);
  host.files = {dir.Wide("bigger.mp4"), dir.Wide("big.mp4")};
  Click(L"btn_select_file");
  EXPECT_EQ(host.tips.back(), L"只支持大小不超过2G的视频");
  EXPECT_TRUE(host.pending.empty());
  Click(L"btn_select_file");
  ASSERT_EQ(host.pending.size(), 1u);
  host.pending.clear();

  // A length over 30 minutes is refused; exactly 30 minutes loads.
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  for (int64_t duration : {1800001, 1800000}) {
    auto info = std::make_shared<FFMpegFuncMsg>();
    info->funcType = FFMPEG_FUNC_GET_MEDIA_INFO;
    info->isResult = info->isSuccess = true;
    info->paramText = R"({"flag":2})";
    info->result["file"] = video;
    info->result["duration"] = Json::Int64(duration);
    info->result["width"] = 320;
    info->result["height"] = 240;
    page->OnTaskResult(info);
  }
  EXPECT_EQ(host.tips.back().find(L"只支持时长不超过"), 0u);
  ASSERT_NE(page->GetVideoRecord(), nullptr);
  EXPECT_EQ(page->GetVideoRecord()->duration, 1800000);
  EXPECT_EQ(Axis()->GetDuration(), 1800000);
}

// A file is taken as a video only when its picture can be shown: MediaInfo reads sizes from
// headers, which claim what they like, so a video whose frames cannot be decoded loaded as a
// black one and its export then failed for want of sound. Each row is a file picked with the
// button and what the user sees: the tip, and whether the page turns to its editing layout.
TEST_F(DubbingPageTest, AVideoIsTakenOnlyWithAPictureThatDecodes) {
  const std::wstring kNoPicture = L"无法读取视频画面，请换一个视频";
  const auto truncated = [this] {
    // Its index ahead of the frames, cut off after its first seconds.
    const std::string path = dir.Utf8("cut.mp4");
    EXPECT_TRUE(
        testmedia::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6", "-f",
                              "lavfi", "-i", "sine=duration=6", "-c:v", "libx264", "-preset",
                              "ultrafast", "-c:a", "aac", "-movflags", "+faststart", path}));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 3);
    return path;
  };
  const auto late = [this] {
    // Two seconds of sound before the first frame, as a recording may start.
    const std::string path = dir.Utf8("late.mkv");
    EXPECT_TRUE(
        testmedia::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=6", "-itsoffset", "2", "-f",
                              "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-c:v",
                              "libx264", "-preset", "ultrafast", "-c:a", "aac", path}));
    return path;
  };
  const struct {
    const char* what;
    std::function<std::string()> make;
    std::wstring tip;  // empty: none
    bool loads;
  } rows[] = {
      {"an AVI claiming 16000x16000 that no frame fits",
       [] { return testmedia::WriteAviClaimingSize("claims16000.avi", 16000, 16000); }, kNoPicture,
       false},
      {"a picture without sound", [this] { return MakeVideo("mute.mp4", "320x240", false); }, L"",
       true},
      {"sound alone under a video's name", [this] { return MakeTone("tone.mp4", 1.0); }, kNoPicture,
       false},
      {"a cut-off video whose first frames are whole", truncated, L"", true},
      {"a picture that begins two seconds after the sound", late, L"", true},
      {"a PNG claiming 16000x16000 under a video's name",
       [] { return testmedia::WriteOversizedPicture("claims16000.mp4"); }, kNoPicture, false},
      {"text under a video's name", [] { return testmedia::WriteFile("notes.mp4", "not a video"); },
       kNoPicture, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string file = row.make();
    ASSERT_FALSE(file.empty());
    host.tips.clear();
    host.editingLayout = false;
    const ToolFileInfo* before = page->GetVideoRecord();
    LoadVideo(file);
    EXPECT_EQ(host.tips.empty() ? std::wstring() : host.tips.back(), row.tip);
    EXPECT_EQ(host.editingLayout, row.loads);
    const ToolFileInfo* now = page->GetVideoRecord();
    if (row.loads) {
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->filePath, Utf8ToWide(file));
    } else {
      EXPECT_EQ(now, before) << "the video loaded before stays";
    }
  }
}

// Of the files dropped on the page only a video is taken, its extension in any case.
TEST_F(DubbingPageTest, OfDroppedFilesOnlyAVideoIsTaken) {
  dir.Write("notes.txt", "x");
  dir.Write("clip.AVI", "x");
  page->AddFiles({dir.Wide("notes.txt"), dir.Wide("clip.AVI")});
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().params["input"].asString(), dir.Utf8("clip.AVI"));
}

}  // namespace
