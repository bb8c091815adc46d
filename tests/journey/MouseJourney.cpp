// A person's mouse on a desktop with a window manager: a tap on the title bar or a border moves
// and sizes nothing, a drag does; a click outside an open menu closes it and still lands; the
// windows carry the program's icon, and the tool windows stay out of the task bar.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace journey {
namespace {

class Mouse : public Journey {
 protected:
  std::optional<UiWindow> StartOnDesktop() {
    if (!x.StartWindowManager(Home().string())) {
      ADD_FAILURE() << "openbox";
      return std::nullopt;
    }
    if (!StartClient()) return std::nullopt;
    return WaitForWindow("main window with 开始转换", [](const UiWindow& w) {
      return w.title == kMain && w.Find("btn_start_convert") != nullptr;
    });
  }

  std::optional<UiWindow> Main() {
    for (const UiWindow& w : Windows()) {
      if (w.title == kMain) return w;
    }
    return std::nullopt;
  }

  // The window's place and size once the window manager has dealt with the input so far and the
  // client has heard of it: the same answer twice in a row.
  std::optional<Box> SettledBox() {
    if (!x.SettleWindowManager()) ADD_FAILURE() << "the window manager does not answer";
    std::optional<Box> last;
    int same = 0;
    PollUntil(
        [&] {
          const auto main = Main();
          if (!main) return false;
          const bool unchanged = last && last->x == main->box.x && last->y == main->box.y &&
                                 last->w == main->box.w && last->h == main->box.h;
          same = unchanged ? same + 1 : 0;
          last = main->box;
          return same >= 2;
        },
        10s);
    return last;
  }

  // A spot of the title bar with no control a click would reach.
  static Box EmptyTitleSpot(const UiWindow& main) {
    return {main.box.x + main.box.w / 2 + 40, main.box.y + 10, 1, 1};
  }
};

TEST_F(Mouse, ATapOnTheTitleBarOrABorderLeavesTheWindowWhereItIsAndADragMovesIt) {
  const auto main = StartOnDesktop();
  ASSERT_TRUE(main);
  const std::optional<Box> start = SettledBox();
  ASSERT_TRUE(start);

  // A tap, then the pointer wanders off with no button held: nothing follows it.
  const Box title = EmptyTitleSpot(*main);
  x.Tap(title.x, title.y);
  ASSERT_TRUE(x.SettleWindowManager());
  EXPECT_FALSE(x.PointerHeld()) << "the window manager holds the pointer after a tap";
  for (int step = 1; step <= 5; ++step) x.MoveTo(title.x + 30 * step, title.y + 25 * step);
  std::optional<Box> after = SettledBox();
  ASSERT_TRUE(after);
  Shot("after a tap on the title bar");
  EXPECT_EQ(after->x, start->x);
  EXPECT_EQ(after->y, start->y);
  // Whatever happened, the next click drops the window, as a person would.
  x.Click(title.x + 150, title.y + 125);

  const std::optional<Box> before = SettledBox();
  ASSERT_TRUE(before);
  const Box right{before->x + before->w - 2, before->y + before->h / 2, 1, 1};
  x.Tap(right.x, right.y);
  ASSERT_TRUE(x.SettleWindowManager());
  EXPECT_FALSE(x.PointerHeld()) << "the window manager holds the pointer after a tap";
  for (int step = 1; step <= 4; ++step) x.MoveTo(right.x + 20 * step, right.y + 10 * step);
  after = SettledBox();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->w, before->w) << Shot("after a tap on the right border");
  EXPECT_EQ(after->h, before->h);
  x.Click(right.x + 80, right.y + 40);

  // A real drag of the title bar moves the window with the pointer: the spot taken stays under
  // it. The slack is two steps of the drag, which the pointer may go while the window manager
  // takes over.
  const std::optional<Box> dragFrom = SettledBox();
  ASSERT_TRUE(dragFrom);
  const auto now = Main();
  ASSERT_TRUE(now);
  const Box grip = EmptyTitleSpot(*now);
  x.Drag(grip.x, grip.y, grip.x - 60, grip.y + 40);
  const bool moved = PollUntil(
      [&] {
        const auto m = Main();
        return m && std::abs(m->box.x - (dragFrom->x - 60)) <= 12 &&
               std::abs(m->box.y - (dragFrom->y + 40)) <= 12;
      },
      10s);
  EXPECT_TRUE(moved) << Shot("after a drag of the title bar") << " from " << dragFrom->x << ","
                     << dragFrom->y << " to " << Main()->box.x << "," << Main()->box.y;
  // It stays there once the button is up: the pointer moving on moves nothing.
  const std::optional<Box> dropped = SettledBox();
  ASSERT_TRUE(dropped);
  x.MoveTo(grip.x + 100, grip.y + 100);
  after = SettledBox();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->x, dropped->x);
  EXPECT_EQ(after->y, dropped->y);
}

// On a busy machine the program sees a drag late: the window still ends where the pointer let
// go, the spot taken under the pointer, whether the button is still held when the program gets
// to it or was let go long before; and nothing is left holding the pointer.
TEST_F(Mouse, ADragSeenLateByABusyProgramStillEndsWhereThePointerLetGo) {
  const auto main = StartOnDesktop();
  ASSERT_TRUE(main);
  const auto lands = [&](const std::string& step, const Box& expected) {
    const bool there = PollUntil(
        [&] {
          const auto m = Main();
          return m && std::abs(m->box.x - expected.x) <= 1 &&
                 std::abs(m->box.y - expected.y) <= 1 && std::abs(m->box.w - expected.w) <= 1 &&
                 std::abs(m->box.h - expected.h) <= 1;
        },
        10s);
    const auto m = Main();
    EXPECT_TRUE(there) << step << ": expected " << expected.x << "," << expected.y << " "
                       << expected.w << "x" << expected.h << ", is "
                       << (m ? std::to_string(m->box.x) + "," + std::to_string(m->box.y) + " " +
                                   std::to_string(m->box.w) + "x" + std::to_string(m->box.h)
                             : std::string("gone"))
                       << ": " << Shot(step);
    ASSERT_TRUE(x.SettleWindowManager());
    EXPECT_FALSE(x.PointerHeld()) << step << ": something still holds the pointer";
  };

  // The whole drag, button let go included, happens while the program is held.
  std::optional<Box> from = SettledBox();
  ASSERT_TRUE(from);
  Box grip = EmptyTitleSpot(*Main());
  ASSERT_TRUE(HoldClient(true));
  x.Drag(grip.x, grip.y, grip.x - 60, grip.y + 20);
  ASSERT_TRUE(HoldClient(false));
  lands("title bar dragged and let go while the program was held",
        {from->x - 60, from->y + 20, from->w, from->h});

  // The same with the right border: the window is as much wider.
  from = SettledBox();
  ASSERT_TRUE(from);
  const Box border{from->x + from->w - 2, from->y + from->h / 2, 1, 1};
  ASSERT_TRUE(HoldClient(true));
  x.Drag(border.x, border.y, border.x + 50, border.y);
  ASSERT_TRUE(HoldClient(false));
  lands("right border dragged and let go while the program was held",
        {from->x, from->y, from->w + 50, from->h});

  // Held while the drag begins, let go on with the button down: the window catches up, and
  // the window manager carries it on from there.
  from = SettledBox();
  ASSERT_TRUE(from);
  grip = EmptyTitleSpot(*Main());
  x.MoveTo(grip.x, grip.y);
  ASSERT_TRUE(HoldClient(true));
  x.Press(1);
  for (int step = 1; step <= 5; ++step) x.MoveTo(grip.x - 8 * step, grip.y - 6 * step);
  ASSERT_TRUE(HoldClient(false));
  const bool caughtUp = PollUntil(
      [&] {
        const auto m = Main();
        return m && m->box.x == from->x - 40 && m->box.y == from->y - 30;
      },
      10s);
  EXPECT_TRUE(caughtUp) << Shot("a drag begun while the program was held");
  // Once the window manager has had what the program sent, it holds the pointer.
  ASSERT_TRUE(x.SettleWindowManager());
  for (int step = 1; step <= 5; ++step) x.MoveTo(grip.x - 40 - 4 * step, grip.y - 30 - 4 * step);
  x.Release(1);
  lands("a drag begun while the program was held, ended after",
        {from->x - 60, from->y - 50, from->w, from->h});
}

// The settings menu closes at a click anywhere outside it, and that click still does its job.
TEST_F(Mouse, AClickOutsideAnOpenMenuClosesItAndReachesWhatItWasMeantFor) {
  const auto main = StartOnDesktop();
  ASSERT_TRUE(main);
  const UiControl* setting = main->Find("btn_setting");
  ASSERT_TRUE(setting);
  ASSERT_TRUE(ClickControl(kMain, "btn_setting"));
  const auto menu = WaitForTitle("菜单");
  ASSERT_TRUE(menu);
  // Opened by the mouse, the menu opens where the pointer is.
  EXPECT_LE(std::abs(menu->box.x - setting->box.CenterX()), 2) << menu->box.x;
  EXPECT_LE(std::abs(menu->box.y - setting->box.CenterY()), 2) << menu->box.y;
  Shot("settings menu open");
  ASSERT_TRUE(ClickText(kMain, "任务列表"));
  EXPECT_TRUE(WaitForNoTitle("菜单", 10s)) << Shot("menu after a click on the side bar");
  EXPECT_TRUE(WaitForWindow("the task list shown by the same click", [](const UiWindow& w) {
    return w.title == kMain && w.Find("lbl_title", "任务列表") != nullptr;
  }));

  // From the keyboard the menu opens under its button, wherever the pointer is.
  x.MoveTo(main->box.x + main->box.w / 2, main->box.y + main->box.h - 40);
  ASSERT_TRUE(ClickControl(kMain, "btn_setting"));
  ASSERT_TRUE(WaitForTitle("菜单"));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("菜单", 10s));
  ASSERT_TRUE(WaitForWindow("the settings button has the keyboard again", [](const UiWindow& w) {
    const UiControl* button = w.title == kMain && w.active ? w.Find("btn_setting") : nullptr;
    return button && button->flags.find('f') != std::string::npos;
  }));
  x.MoveTo(main->box.x + main->box.w / 2, main->box.y + main->box.h - 40);
  x.Key("space");
  const auto keyed = WaitForTitle("菜单");
  ASSERT_TRUE(keyed);
  EXPECT_LE(std::abs(keyed->box.x - setting->box.x), 2) << Shot("menu opened from the keyboard");
  EXPECT_LE(std::abs(keyed->box.y - (setting->box.y + setting->box.h)), 2) << keyed->box.y;
  x.Key("Escape");
  EXPECT_TRUE(WaitForNoTitle("菜单", 10s));
}

// Every window carries the program's icon; the windows a person reaches through the main window
// (settings, login, message boxes, toasts) stay out of the task bar and the window switcher.
TEST_F(Mouse, WindowsCarryTheProgramIconAndOwnedWindowsStayOutOfTheTaskBar) {
  const auto main = StartOnDesktop();
  ASSERT_TRUE(main);
  const auto skips = [&](unsigned long xid) {
    const std::vector<std::string> states = x.WindowAtoms(xid, "_NET_WM_STATE");
    const auto has = [&](const char* s) {
      return std::find(states.begin(), states.end(), s) != states.end();
    };
    return has("_NET_WM_STATE_SKIP_TASKBAR") && has("_NET_WM_STATE_SKIP_PAGER");
  };
  // _NET_WM_ICON: width, height, then the pixels of each size.
  EXPECT_GT(x.WindowProperty(main->xid, "_NET_WM_ICON").size(), 2u) << "main window";
  EXPECT_FALSE(skips(main->xid));

  ASSERT_TRUE(ClickControl(kMain, "btn_setting") && ClickText("菜单", "设置"));
  const auto settings = WaitForTitle("aAboutWnd", 60s);
  ASSERT_TRUE(settings);
  EXPECT_GT(x.WindowProperty(settings->xid, "_NET_WM_ICON").size(), 2u) << "设置中心";
  EXPECT_TRUE(skips(settings->xid)) << "设置中心";
  ASSERT_TRUE(ClickControl("aAboutWnd", "btn_close"));
  ASSERT_TRUE(WaitForNoTitle("aAboutWnd"));

  ASSERT_TRUE(ClickControl(kMain, "btn_user_login"));
  const auto login = WaitForTitle("用户登录", 60s);
  ASSERT_TRUE(login);
  EXPECT_TRUE(skips(login->xid)) << "用户登录";
  EXPECT_GT(x.WindowProperty(login->xid, "_NET_WM_ICON").size(), 2u) << "用户登录";
  // The notice that the QR page could not be opened is not waited for: it shows for three
  // seconds from the moment the login window opened, and on a busy machine the window list is
  // first read after it has gone. The next one comes from a click of this test, read at once.
  ASSERT_TRUE(ClickControl("用户登录", "btn_phone_login"));
  ASSERT_TRUE(ClickToType("用户登录", "edit_login_phone"));
  x.Type("1380");
  ASSERT_TRUE(WaitForControl("the number typed", "用户登录", "edit_login_phone",
                             [](const UiControl& c) { return c.text == "1380"; }));
  ASSERT_TRUE(ClickControl("用户登录", "btn_login_send_ver_code"));
  // The notice of a wrong number stays out of the task bar and is centred on the login window,
  // give or take a pixel of rounding: where the X server has it, which is what a person sees,
  // and where the program reports it.
  const std::string wrongNumber = "手机号码长度不正确";
  const auto toast = WaitForWindow("the toast " + wrongNumber, [&](const UiWindow& w) {
    return w.title == "ShowToastWnd007" && !w.WithText(wrongNumber).empty();
  });
  ASSERT_TRUE(toast);
  // The program lists the toast as soon as it asks for it to be shown; the X server maps it
  // a moment later, already in its place.
  std::optional<Box> shown;
  ASSERT_TRUE(PollUntil([&] { return (shown = x.ShownRect(toast->xid)).has_value(); }, 10s))
      << "the toast was never shown: " << Shot("toast not shown");
  const Box& seen = *shown;
  EXPECT_TRUE(login->box.Contains(seen) && std::abs(seen.CenterX() - login->box.CenterX()) <= 1 &&
              std::abs(seen.CenterY() - login->box.CenterY()) <= 1)
      << "toast at " << seen.x << "," << seen.y << " " << seen.w << "x" << seen.h
      << ", login window at " << login->box.x << "," << login->box.y << " " << login->box.w << "x"
      << login->box.h << ": " << Shot("toast off centre");
  EXPECT_EQ(toast->box.x, seen.x) << "the program reports the toast elsewhere";
  EXPECT_EQ(toast->box.y, seen.y) << "the program reports the toast elsewhere";
  EXPECT_TRUE(skips(toast->xid)) << wrongNumber;
  ASSERT_TRUE(ClickControl("用户登录", "btn_close"));
  ASSERT_TRUE(WaitForNoTitle("用户登录"));
}

// Without a window manager nothing else takes the click: the menu itself must see it.
class MouseOnABareScreen : public Journey {};

TEST_F(MouseOnABareScreen, AClickOnTheEmptyDesktopClosesAnOpenMenu) {
  ASSERT_TRUE(StartClient());
  const auto main = WaitForTitle(kMain);
  ASSERT_TRUE(main);
  ASSERT_TRUE(ClickControl(kMain, "btn_setting"));
  ASSERT_TRUE(WaitForTitle("菜单"));
  // Below the main window, where nothing of the program is.
  x.Click(main->box.CenterX(), std::min(main->box.y + main->box.h + 40, x.Height() - 5));
  EXPECT_TRUE(WaitForNoTitle("菜单", 10s)) << Shot("menu after a click on the desktop");
}

// Nor does anything move a window there but the program: a drag of the title bar still takes
// the window along, the spot taken under the pointer.
TEST_F(MouseOnABareScreen, ADragOfTheTitleBarTakesTheWindowAlong) {
  ASSERT_TRUE(StartClient());
  const auto main = WaitForTitle(kMain);
  ASSERT_TRUE(main);
  const int gripX = main->box.x + main->box.w / 2 + 40;
  const int gripY = main->box.y + 10;
  x.Drag(gripX, gripY, gripX - 60, gripY + 20);
  EXPECT_TRUE(WaitForWindow("the window where the drag let go", [&](const UiWindow& w) {
    return w.title == kMain && w.box.x == main->box.x - 60 && w.box.y == main->box.y + 20;
  }));
}

}  // namespace
}  // namespace journey
