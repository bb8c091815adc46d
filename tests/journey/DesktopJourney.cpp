// The client on an ordinary desktop: a window manager that stacks and focuses the windows, a
// screen smaller than the main window's skin, a panel along the bottom, a compositor. The windows
// open inside the work area, a dialog stays in front of the main window that waits for it, and
// a second start brings the main window back whatever hid it.
#include "journey/JourneyFixture.h"

#include <cstdlib>
#include <thread>

namespace journey {
namespace {

struct Screen {
  const char* name;
  int width;
  int height;
  int panel;  // a dock along the bottom, in pixels (0: none)
  bool compositor;
  // The panel comes up after the client, as a desktop's own does a moment after its window
  // manager: the work area is published with it.
  bool panelLater = false;
};

class Desktop : public Journey, public ::testing::WithParamInterface<Screen> {
 protected:
  Desktop() : Journey(GetParam().width, GetParam().height) {}

  Box WorkArea() const { return {0, 0, GetParam().width, GetParam().height - GetParam().panel}; }

  // Whether the window manager stacks `upper` above `lower`.
  bool StackedAbove(unsigned long upper, unsigned long lower) const {
    const std::vector<unsigned long> stack = x.StackingOrder();
    int at = -1, under = -1;
    for (int i = 0; i < static_cast<int>(stack.size()); ++i) {
      if (stack[i] == upper) at = i;
      if (stack[i] == lower) under = i;
    }
    return at >= 0 && under >= 0 && at > under;
  }

  // A click on the main window beside the dialog, as a person reaching for the window behind;
  // true when the dialog is then (or soon) in front and active, as the window manager shows it.
  bool DialogStaysInFront(const UiWindow& main, const UiWindow& dialog) {
    const Box spots[] = {{main.box.x + 12, main.box.y + main.box.h / 2, 1, 1},
                         {main.box.x + main.box.w - 12, main.box.y + main.box.h / 2, 1, 1},
                         {main.box.x + main.box.w / 2, main.box.y + main.box.h - 12, 1, 1}};
    const Box* spot = nullptr;
    for (const Box& s : spots) {
      if (!dialog.box.Contains(s) && !spot) spot = &s;
    }
    if (!spot) {
      ADD_FAILURE() << dialog.title << " covers the whole main window";
      return false;
    }
    x.Click(spot->x, spot->y);
    if (!x.SettleWindowManager()) ADD_FAILURE() << "the window manager does not answer";
    if (PollUntil(
            [&] { return StackedAbove(dialog.xid, main.xid) && x.ActiveWindow() == dialog.xid; },
            10s)) {
      return true;
    }
    FailStep(dialog.title + " in front after a click on the main window",
             StackedAbove(dialog.xid, main.xid) ? "stacked above but not active"
                                                : "the main window covers it");
    return false;
  }
};

TEST_P(Desktop, WindowsOpenInsideTheWorkAreaAndDialogsStayInFrontOfTheMainWindow) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  if (GetParam().compositor) {
    ASSERT_TRUE(x.StartCompositor()) << "xcompmgr";
  }
  if (GetParam().panel > 0 && !GetParam().panelLater) {
    ASSERT_TRUE(x.AddPanel(GetParam().panel)) << "panel";
  }
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  if (GetParam().panelLater) {
    ASSERT_TRUE(x.AddPanel(GetParam().panel)) << "panel";
  }
  const Box work = WorkArea();
  // The fit to a work area published late comes a moment after it.
  const auto main =
      WaitForWindow("main window with 开始转换, inside the work area", [&](const UiWindow& w) {
        return w.title == kMain && w.Find("btn_start_convert") != nullptr &&
               (!GetParam().panelLater || work.Contains(w.box));
      });
  ASSERT_TRUE(main);
  EXPECT_TRUE(work.Contains(main->box))
      << main->box.x << "," << main->box.y << " " << main->box.w << "x" << main->box.h;
  // Centred: as much room on either side, give or take a pixel of rounding.
  EXPECT_LE(std::abs(2 * (main->box.x - work.x) - (work.w - main->box.w)), 1) << main->box.x;
  EXPECT_LE(std::abs(2 * (main->box.y - work.y) - (work.h - main->box.h)), 1) << main->box.y;
  EXPECT_TRUE(work.Contains(main->Find("btn_start_convert")->box)) << "开始转换 off the screen";
  Shot("main window");

  struct Dialog {
    const char* title;
    const char* shot;
    std::function<bool()> open;
  };
  const Dialog dialogs[] = {
      {"选择主播", "voice picker", [&] { return ClickControl(kMain, "btn_sel_anchor"); }},
      {"用户登录", "login", [&] { return ClickControl(kMain, "btn_user_login"); }},
      {"aAboutWnd", "settings",
       [&] { return ClickControl(kMain, "btn_setting") && ClickText("菜单", "设置"); }},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.title);
    ASSERT_TRUE(d.open());
    const auto dialog = WaitForTitle(d.title, 60s);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(work.Contains(dialog->box))
        << dialog->box.x << "," << dialog->box.y << " " << dialog->box.w << "x" << dialog->box.h;
    EXPECT_TRUE(DialogStaysInFront(*main, *dialog));
    Shot(std::string(d.shot) + " after a click on the main window");
    ASSERT_TRUE(ClickControl(d.title, "btn_close"));
    ASSERT_TRUE(WaitForNoTitle(d.title));
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, Desktop,
                         ::testing::Values(Screen{"Small", 1280, 720, 0, false},
                                           Screen{"PanelAndCompositor", 1366, 768, 40, true},
                                           Screen{"PanelAfterTheClient", 1366, 768, 40, false,
                                                  true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Under a window manager, a dialog closed from the keyboard gives the main window its keys back
// on the button that opened it: no key meanwhile moved the focus on, so Return presses that
// button again rather than the next one (once —, which minimised the window). Tab leaves the
// multi-line description of 反馈 instead of typing a tab over its selected text.
class DesktopFocus : public Journey {};

TEST_F(DesktopFocus, ADialogHandsTheFocusBackAndTabLeavesMultiLineFields) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  const auto mainHasTheKeys = [](const UiWindow& w) { return w.title == kMain && w.active; };
  // A busy window manager may activate the new window only after a first click opened the
  // menu, which closes as its window loses the activation: click once the window has the keys,
  // as a person would see it lit first.
  ASSERT_TRUE(WaitForWindow("the main window has the keys", mainHasTheKeys));

  ASSERT_TRUE(ClickControl(kMain, "btn_setting") && ClickText("菜单", "设置"));
  ASSERT_TRUE(WaitForWindow("设置中心 has the keys",
                            [](const UiWindow& w) { return w.title == "aAboutWnd" && w.active; }));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("aAboutWnd"));
  ASSERT_TRUE(WaitForWindow("the main window has the keys again", mainHasTheKeys));
  ASSERT_TRUE(WaitForControl("the focus back on 设置", kMain, "btn_setting", HasFocus));
  // Far from the window: nothing in it may look hovered, nothing framed after a click.
  x.MoveTo(2, 2);
  Shot("after 设置中心 with the pointer away");
  x.Key("Return");
  ASSERT_TRUE(WaitForTitle("菜单")) << "Return presses 设置 again";
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("菜单"));
  ASSERT_TRUE(WaitForWindow("the main window still shown", mainHasTheKeys));

  ASSERT_TRUE(ClickControl(kMain, "btn_feedback"));
  ASSERT_TRUE(WaitForWindow("反馈 has the keys",
                            [](const UiWindow& w) { return w.title == "问题反馈" && w.active; }));
  ASSERT_TRUE(ClickToType("问题反馈", "richedit_content"));
  x.Type("slow");
  x.Key("ctrl+a");
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab from the description to the contact", "问题反馈", "edit_contact",
                             HasFocus));
  ASSERT_TRUE(WaitForControl("the description kept", "问题反馈", "richedit_content",
                             [](const UiControl& c) { return c.text == "slow"; }));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("问题反馈"));
  ASSERT_TRUE(WaitForWindow("the main window has the keys after 反馈", mainHasTheKeys));
  ASSERT_TRUE(WaitForControl("the focus back on 反馈", kMain, "btn_feedback", HasFocus));
  x.MoveTo(2, 2);
  Shot("after 反馈 with the pointer away");
}

// Without a window manager nothing carries out a minimise, yet the window counts as minimised
// until it is shown normally again. A maximise then must still reshape it to its new size, or
// its restore and close buttons fall outside the shape and no click reaches them.
class BareScreen : public Journey {};

TEST_F(BareScreen, MaximiseAfterAMinimiseThatDidNothingCanStillBeRestored) {
  ASSERT_TRUE(StartClient());
  const auto normal = WaitForTitle(kMain);
  ASSERT_TRUE(normal);
  ASSERT_TRUE(ClickControl(kMain, "btn_min"));
  ASSERT_TRUE(ClickControl(kMain, "btn_max"));
  ASSERT_TRUE(WaitForWindow("maximised", [&](const UiWindow& w) {
    return w.title == kMain && w.box.w > normal->box.w && w.Find("btn_restore") != nullptr;
  }));
  Shot("maximised after the minimise");
  ASSERT_TRUE(ClickControl(kMain, "btn_restore"));
  EXPECT_TRUE(WaitForWindow("restored by its button", [&](const UiWindow& w) {
    return w.title == kMain && w.box.w == normal->box.w && w.box.h == normal->box.h;
  }));
}

// A second start (from a menu or a terminal) brings the running client's main window to the
// front from whatever state the desktop left it in, "show desktop" included: the window manager
// hides every window then, and shows the desktop alone until a window is asked for.
class SecondStart : public Journey {};

TEST_F(SecondStart, ShowsTheMainWindowTheDesktopHid) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  const auto main = WaitForWindow("the main window has the keys",
                                  [](const UiWindow& w) { return w.title == kMain && w.active; });
  ASSERT_TRUE(main);
  ASSERT_TRUE(x.ShowDesktop(true));
  ASSERT_TRUE(PollUntil([&] { return !x.ShownRect(main->xid); }, 30s))
      << Shot("the main window still shown with the desktop");
  Shot("the desktop shown");
  EXPECT_EQ(StartAgain(), 0);
  EXPECT_TRUE(PollUntil(
      [&] { return x.ShownRect(main->xid).has_value() && x.ActiveWindow() == main->xid; }, 30s))
      << Shot("the main window not back after a second start");
  EXPECT_FALSE(x.ShowingDesktop());
  EXPECT_TRUE(WaitForWindow("the main window has the keys again",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  Shot("the main window back after a second start");
}

}  // namespace
}  // namespace journey
