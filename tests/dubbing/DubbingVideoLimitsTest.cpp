// The videos the dubbing page takes: up to 2 GB and 30 minutes, and of dropped files only a video.
#include "DubbingPageFixture.h"
#include "Task/FFMpegFuncTask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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

// Of the files dropped on the page only a video is taken, its extension in any case.
TEST_F(DubbingPageTest, OfDroppedFilesOnlyAVideoIsTaken) {
  dir.Write("notes.txt", "x");
  dir.Write("clip.AVI", "x");
  page->AddFiles({dir.Wide("notes.txt"), dir.Wide("clip.AVI")});
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().params["input"].asString(), dir.Utf8("clip.AVI"));
}

}  // namespace
