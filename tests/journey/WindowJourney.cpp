// The main window's frame as a person's mouse meets it on a desktop: a double click on the
// title bar maximises the window and the next one restores it; the keyboard's focus frame shows
// on the blue primary button; the file dialogs stay out of the task bar.
#include "journey/JourneyFixture.h"

#include <algorithm>

namespace journey {
namespace {

class Window : public Journey {};

TEST_F(Window, ADoubleClickOnTheTitleBarMaximisesAndRestores) {
  ASSERT_TRUE(x.StartWindowManager(Home().string()));
  ASSERT_TRUE(StartClient());
  const auto main = WaitForWindow("main window with 开始转换", [](const UiWindow& w) {
    return w.title == kMain && w.Find("btn_start_convert") != nullptr;
  });
  ASSERT_TRUE(main);
  ASSERT_LT(main->box.w, x.Width()) << "the window starts smaller than the screen";
  const Box normal = main->box;
  // A spot of the title bar with no control on it.
  const auto gripOf = [](const Box& b) { return std::make_pair(b.x + b.w / 2 + 40, b.y + 10); };
  auto [gx, gy] = gripOf(normal);
  x.DoubleClick(gx, gy);
  const auto maximised =
      WaitForWindow("the double click maximises the window", [&](const UiWindow& w) {
        return w.title == kMain && w.box.w >= x.Width() - 2 && w.Find("btn_restore") &&
               w.Find("btn_restore")->Visible();
      });
  ASSERT_TRUE(maximised) << Shot("not maximised by the double click");
  Shot("maximised by a double click on the title bar");
  std::tie(gx, gy) = gripOf(maximised->box);
  x.DoubleClick(gx, gy);
  EXPECT_TRUE(WaitForWindow("the next double click restores it", [&](const UiWindow& w) {
    return w.title == kMain && w.box.w == normal.w && w.box.h == normal.h && w.Find("btn_max") &&
           w.Find("btn_max")->Visible();
  })) << Shot("not restored by the second double click");
}

// The focus frame on the blue primary button as a person sees it on the screen: the button's
// edge is dark where the frame is, not the button's own blue.
TEST_F(Window, TheFocusFrameShowsOnTheBluePrimaryButton) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_vol"));
  // The focused control of the main window, as the client lays it out now.
  const auto focused = [&]() -> std::optional<UiControl> {
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      for (const UiControl& c : w.controls) {
        if (c.Focused()) return c;
      }
    }
    return std::nullopt;
  };
  std::optional<UiControl> start;
  for (int i = 0; i < 40 && !start; ++i) {
    const auto before = focused();
    x.Key("Tab");
    // The next stop once the client has handled the Tab.
    std::optional<UiControl> now;
    PollUntil(
        [&] {
          return (now = focused()) &&
                 (!before || now->box.x != before->box.x || now->box.y != before->box.y);
        },
        5s);
    if (now && now->name == "btn_start_convert") start = now;
  }
  ASSERT_TRUE(start) << Shot("开始转换 never reached with Tab");
  // The pointer stays off the button: what shows is the focus, not the hover.
  x.MoveTo(5, 5);
  // The frame stands just outside the button (its dark ring 2 to 4 pixels out), so it never
  // crosses the caption.
  const int edgeX = start->box.x - 3;
  const int edgeY = start->box.CenterY();
  const auto dark = [](unsigned rgb) {
    return ((rgb >> 16) & 0xFF) < 0x40 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x70;
  };
  EXPECT_TRUE(PollUntil([&] { return dark(x.PixelAt(edgeX, edgeY)); }, 10s))
      << std::hex << x.PixelAt(edgeX, edgeY)
      << " beside the edge of 开始转换: " << Shot("no focus frame on 开始转换");
  Shot("the focus frame on 开始转换");
}

// The file dialogs the main window opens (打开 for a text, 浏览： for the output folder) stay
// out of the task bar and the window switcher, as its other owned windows do.
TEST_F(Window, TheFileDialogsStayOutOfTheTaskBar) {
  ASSERT_TRUE(x.StartWindowManager(Home().string()));
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  for (const char* button : {"btn_import_doc", "btn_modify_path"}) {
    ASSERT_TRUE(ClickControl(kMain, button));
    const auto dialog = WaitForWindow(std::string("the file dialog of ") + button,
                                      [](const UiWindow& w) { return w.cls == "QFileDialog"; });
    ASSERT_TRUE(dialog);
    const std::vector<std::string> states = x.WindowAtoms(dialog->xid, "_NET_WM_STATE");
    const auto has = [&](const char* s) {
      return std::find(states.begin(), states.end(), s) != states.end();
    };
    EXPECT_TRUE(has("_NET_WM_STATE_SKIP_TASKBAR") && has("_NET_WM_STATE_SKIP_PAGER"))
        << dialog->title << ": " << Shot("file dialog in the task bar");
    ASSERT_TRUE(WaitForWindow("the dialog has the keys", [](const UiWindow& w) {
      return w.cls == "QFileDialog" && w.active;
    }));
    x.Key("Escape");
    ASSERT_TRUE(WaitForWindow("the dialog gone",
                              [](const UiWindow& w) { return w.title == kMain && w.active; }));
  }
}

}  // namespace
}  // namespace journey
