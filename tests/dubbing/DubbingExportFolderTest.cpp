// The page as the program makes it exports into the common output folder once the media plug-in
// is there, and shows that folder.
#include "DubbingPageFixture.h"
#include "FakeDubbingPageHost.h"
#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "duilib/UIEdit.h"
#include "ui/PageTaskHandOver.h"
#include "ui/TaskListFly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace DuiLib;

using namespace dubbing_page;

namespace {

// The page as the program makes it: its own skin and page base, the output folder from the
// settings. Its jobs are taken where the page base hands them to the logic manager.
class RealDubbingPageTest : public DubbingPageTest {
 protected:
  void SetUp() override {
    SetOutputPath(dir.Wide("common out"));
    SetPageDirectTaskStarter([this](int funcType, const std::string& paramText,
                                    const std::string& tag1, const std::string& tag2) -> int64_t {
      EXPECT_EQ(tag1, "4");
      Json::Value params, extra;
      ParseJson(paramText, params);
      ParseJson(tag2, extra);
      const std::string id = host.StartPageTask(funcType, params, false, extra);
      return id.empty() ? -1 : std::stoll(id);
    });
    DubbingPageTest::SetUp();
  }
  void TearDown() override {
    DubbingPageTest::TearDown();
    SetPageDirectTaskStarter({});
    SetTaskListFlyObserver({});
  }
  CPageVideoDubbing* MakePage() override { return new CPageVideoDubbing(&host); }
};

TEST_F(RealDubbingPageTest, ExportsIntoTheCommonOutputFolderAfterThePlugInCheck) {
  const std::string video = MakeVideo("v.mp4", "320x240", true);
  page->AddFiles({Utf8ToWide(video)});
  ASSERT_EQ(Deliver(), 1);
  ASSERT_NE(page->GetVideoRecord(), nullptr);

  // A started export's picture flies from the button to the go-to-task-list button.
  std::vector<std::wstring> flights;
  SetTaskListFlyObserver([&](const std::wstring& image, CControlUI* from, TaskListFlyTarget to) {
    EXPECT_EQ(from, window.Find<CControlUI>(L"btn_start_convert"));
    EXPECT_EQ(to, TaskListFlyTarget::kGoToTaskListButton);
    flights.push_back(image);
  });

  // The export is where this page offers the media plug-in; missing, it stops quietly.
  host.plugInMissing = true;
  Click(L"btn_start_convert");
  EXPECT_EQ(host.plugInChecks, 1);
  EXPECT_TRUE(host.pending.empty());
  EXPECT_TRUE(host.boxes.empty()) << WideToUtf8(host.boxes.back());

  host.plugInMissing = false;
  Click(L"btn_start_convert");
  EXPECT_EQ(host.plugInChecks, 2);
  EXPECT_TRUE(host.boxes.empty()) << WideToUtf8(host.boxes.back());
  ASSERT_EQ(host.pending.size(), 1u);
  EXPECT_EQ(host.pending.front().funcType, FFMPEG_FUNC_VIDEO_DUBBING);
  const std::string output = host.pending.front().params["output"].asString();
  EXPECT_EQ(output.rfind(dir.Utf8("common out/视频配音/v(mp4)_"), 0), 0u) << output;
  EXPECT_EQ(host.toasts.back(), L"任务已成功添加到任务列表处理!");
  EXPECT_EQ(flights, std::vector<std::wstring>{L"Public/icon_video.png"});
  ASSERT_EQ(Deliver(), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(output)) << output;
  EXPECT_GT(std::filesystem::file_size(output), 1000u);
  // The folder is shown on the page, as on the other tool pages.
  auto* edit = window.Find<CEditUI>(L"edit_output_path");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(std::wstring(edit->GetText()), GetOutputPath());
}

}  // namespace
