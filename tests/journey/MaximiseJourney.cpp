// Maximised and restored as a person does it on a desktop: whatever maximised the main window
// (the window manager's own request, as its keys, its window menu and a snap to the top edge
// make it, or the window's □), a double click on the title bar and ❐ restore it, the window
// manager knows the state the window shows, and a drag of a maximised window's title bar
// restores it under the pointer. The maximised window fills the work area, a panel left out.
#include "journey/JourneyFixture.h"

#include <string>
#include <utility>

namespace journey {
namespace {

constexpr int kPanel = 40;

bool SameBox(const Box& a, const Box& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

std::string Describe(const Box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
         std::to_string(b.h);
}

class Maximise : public Journey {
 protected:
  // The main window shown normally, its □ showing; under openbox with a panel when asked.
  std::optional<UiWindow> Start(bool windowManager) {
    if (windowManager && (!x.StartWindowManager(Home().string()) || !x.AddPanel(kPanel))) {
      ADD_FAILURE() << "openbox and its panel";
      return std::nullopt;
    }
    _work = {0, 0, x.Width(), x.Height() - (windowManager ? kPanel : 0)};
    if (!StartClient()) return std::nullopt;
    return WaitForWindow("the main window shown normally", [](const UiWindow& w) {
      return w.title == kMain && w.Find("btn_max") && w.Find("btn_max")->Visible();
    });
  }

  // The main window filling the work area and showing ❐, as the client lays it out and as the
  // X server shows it.
  std::optional<UiWindow> WaitMaximised(const std::string& step) {
    return WaitForWindow(step, [&](const UiWindow& w) {
      const auto shown = x.ShownRect(w.xid);
      return w.title == kMain && SameBox(w.box, _work) && shown && SameBox(*shown, _work) &&
             w.Find("btn_restore") && w.Find("btn_restore")->Visible() && !w.Find("btn_max");
    });
  }

  // The main window at its normal size and showing □ again.
  std::optional<UiWindow> WaitRestored(const std::string& step, const Box& normal) {
    return WaitForWindow(step, [&](const UiWindow& w) {
      const auto shown = x.ShownRect(w.xid);
      return w.title == kMain && w.box.w == normal.w && w.box.h == normal.h && shown &&
             SameBox(*shown, w.box) && w.Find("btn_max") && w.Find("btn_max")->Visible() &&
             !w.Find("btn_restore");
    });
  }

  // A spot of the title bar with no control a click would reach.
  static std::pair<int, int> TitleSpot(const Box& b) { return {b.x + b.w / 2 + 40, b.y + 10}; }

  Box _work;
};

// Maximised by the window manager, the window is restored by a double click on its title bar,
// and again by its ❐; the window manager then counts it as restored too.
TEST_F(Maximise, WhatTheWindowManagerMaximisedTheTitleBarAndRestoreButtonRestore) {
  const auto normal = Start(true);
  ASSERT_TRUE(normal);
  const unsigned long xid = normal->xid;
  for (const bool byDoubleClick : {true, false}) {
    const std::string way = byDoubleClick ? "a double click on the title bar" : "❐";
    SCOPED_TRACE(way);
    ASSERT_TRUE(x.MaximiseByWindowManager(xid, true));
    const auto maximised = WaitMaximised("maximised by the window manager, ❐ shown");
    ASSERT_TRUE(maximised) << Shot("not maximised by the window manager");
    if (byDoubleClick) {
      Shot("maximised by the window manager");
      const auto [tx, ty] = TitleSpot(maximised->box);
      x.DoubleClick(tx, ty);
    } else {
      ASSERT_TRUE(ClickControl(kMain, "btn_restore"));
    }
    EXPECT_TRUE(WaitRestored("restored by " + way, normal->box)) << Shot("not restored by " + way);
    EXPECT_TRUE(PollUntil([&] { return !x.MaximisedState(xid); }, 10s))
        << "the window manager still counts the window as maximised";
  }
}

// □ maximises through the window manager, which then knows it (its task bar and snapping go by
// that), and ❐ tells it the window is restored.
TEST_F(Maximise, TheMaximiseButtonTellsTheWindowManagerAndRestoreClearsIt) {
  const auto normal = Start(true);
  ASSERT_TRUE(normal);
  ASSERT_TRUE(ClickControl(kMain, "btn_max"));
  ASSERT_TRUE(WaitMaximised("□ maximises to the work area")) << Shot("□ did not maximise");
  EXPECT_TRUE(PollUntil([&] { return x.MaximisedState(normal->xid); }, 10s))
      << "no _NET_WM_STATE_MAXIMIZED_* after □";
  ASSERT_TRUE(ClickControl(kMain, "btn_restore"));
  EXPECT_TRUE(WaitRestored("❐ restores", normal->box)) << Shot("❐ did not restore");
  EXPECT_TRUE(PollUntil([&] { return !x.MaximisedState(normal->xid); }, 10s))
      << "_NET_WM_STATE_MAXIMIZED_* left after ❐";
}

// A drag of a maximised window's title bar restores the window to its normal size, the spot
// taken under the pointer where the drag let go, and the whole window on the screen; on a
// desktop and on a bare screen alike.
class MaximisedDrag : public Maximise, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(, MaximisedDrag, ::testing::Values(true, false), [](const auto& info) {
  return info.param ? "UnderAWindowManager" : "OnABareScreen";
});

TEST_P(MaximisedDrag, ADragOfTheTitleBarRestoresTheWindowUnderThePointer) {
  const bool windowManager = GetParam();
  const auto normal = Start(windowManager);
  ASSERT_TRUE(normal);
  // Maximised by □, and under a window manager by the manager itself too.
  for (const bool byButton : {true, false}) {
    if (!byButton && !windowManager) break;
    SCOPED_TRACE(byButton ? "maximised by □" : "maximised by the window manager");
    if (byButton) {
      ASSERT_TRUE(ClickControl(kMain, "btn_max"));
    } else {
      ASSERT_TRUE(x.MaximiseByWindowManager(normal->xid, true));
    }
    const auto maximised = WaitMaximised("maximised");
    ASSERT_TRUE(maximised) << Shot("not maximised");
    const auto [gx, gy] = TitleSpot(maximised->box);
    const int dropX = gx + 30;
    const int dropY = gy + 80;
    x.Drag(gx, gy, dropX, dropY);
    if (windowManager) {
      ASSERT_TRUE(x.SettleWindowManager());
    }
    const auto restored = WaitRestored("restored by the drag", normal->box);
    ASSERT_TRUE(restored) << Shot("the drag did not restore the window");
    // Settled where the drag let go: the same place twice in a row.
    std::optional<Box> last;
    int same = 0;
    PollUntil(
        [&] {
          const auto shown = x.ShownRect(restored->xid);
          same = shown && last && SameBox(*shown, *last) ? same + 1 : 0;
          last = shown;
          return same >= 2;
        },
        10s);
    ASSERT_TRUE(last);
    const Box& b = *last;
    EXPECT_TRUE(dropX >= b.x && dropX < b.x + b.w && dropY >= b.y && dropY < b.y + 56)
        << "the pointer let go at " << dropX << "," << dropY << ", off the title bar of "
        << Describe(b) << ": " << Shot("the window not under the pointer");
    EXPECT_TRUE(_work.Contains(b)) << Describe(b) << " beyond the work area " << Describe(_work)
                                   << ": " << Shot("the restored window off the screen");
    if (windowManager) {
      EXPECT_FALSE(x.MaximisedState(restored->xid));
    }
    Shot(std::string("restored by a drag of the title bar, ") +
         (byButton ? "maximised by □" : "maximised by the window manager"));
  }
}

}  // namespace
}  // namespace journey
