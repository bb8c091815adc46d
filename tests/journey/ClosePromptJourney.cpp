// Closing the main window asks first ("关闭提醒"); the person's choice, clicked where the prompt
// draws it, ends the program cleanly.
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

constexpr char kPrompt[] = "关闭提醒";

// The prompt's buttons fill themselves with these colours (the skin's bkcolor / hotbkcolor).
constexpr unsigned kOkColours[] = {0x2D7FF9, 0x4A92FA, 0x1F6AD8};

bool IsOkColour(unsigned rgb) {
  for (unsigned c : kOkColours) {
    if (c == rgb) return true;
  }
  return false;
}

// Once on a bare X server, once with a compositing manager (translucent windows, shadows).
class ClosePrompt : public Journey, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosePrompt, AnswersWhereItsButtonsAreDrawnAndExitEndsCleanly) {
  if (GetParam()) {
    ASSERT_TRUE(x.StartCompositor()) << "xcompmgr";
  }
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(ClickControl("Vuzad", "btn_close"));
  const auto prompt = WaitForTitle(kPrompt);
  ASSERT_TRUE(prompt);
  // What a person aims at is the drawn button: the blue of "确定" must be where the window
  // takes its clicks, on the prompt's first display. The window is listed a moment before a
  // busy compositor has put its picture on the screen: wait for the picture, as a person does.
  const UiControl* ok = prompt->Find("btn_ok");
  ASSERT_TRUE(ok);
  x.MoveTo(prompt->box.x + 2, prompt->box.y + 2);
  EXPECT_TRUE(
      PollUntil([&] { return IsOkColour(x.PixelAt(ok->box.CenterX(), ok->box.CenterY())); }, 30s))
      << std::hex << x.PixelAt(ok->box.CenterX(), ok->box.CenterY()) << " at the centre of 确定; "
      << Shot("ok-button-drawn");
  ASSERT_TRUE(ClickControl(kPrompt, "opt_exit"));
  ASSERT_TRUE(WaitForControl("退出程序 chosen", kPrompt, "opt_exit",
                             [](const UiControl& c) { return c.Selected(); }));
  ASSERT_TRUE(ClickControl(kPrompt, "btn_ok"));
  EXPECT_EQ(WaitForClientExit(60s), 0);
  EXPECT_TRUE(Dumps().empty());
  EXPECT_NE(ClientLog().find("QvAudio退出成功"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClosePrompt, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Composited" : "Bare"; });

}  // namespace
}  // namespace journey
