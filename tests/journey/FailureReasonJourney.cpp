// A conversion that fails says why where the user looks for it: the service is stopped while
// the client runs, and the task list's failed row names the cause beside "转换失败".
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";

class FailureReason : public Journey {};

TEST_F(FailureReason, ASpeechConversionWithTheServiceStoppedSaysSoInTheTaskList) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, "服务停了以后的这句话转不成语音。"));

  ASSERT_TRUE(service->StopByClosingInput(10s));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  // The first start installs the media plug-in behind a modal progress box, which takes no
  // clicks elsewhere; then the page's picture flies to the task list. A person goes on once
  // both are gone.
  ASSERT_TRUE(WaitForNoTitle("ProgressWnd007", 120s));
  ASSERT_TRUE(WaitForNoTitle("animate"));
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  const auto list = WaitForWindow(
      "the failed row with its reason",
      [](const UiWindow& w) {
        if (w.title != kMain) return false;
        const auto statuses = w.All("lbl_statu");
        const auto reasons = w.All("lbl_fail_reason");
        return statuses.size() == 1 && statuses[0]->text == "转换失败" && reasons.size() == 1 &&
               reasons[0]->Visible();
      },
      120s);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->All("lbl_fail_reason")[0]->text, "无法连接服务");
  Shot("failed row with its reason");
  EXPECT_TRUE(ClientRunning());
}

}  // namespace
}  // namespace journey
