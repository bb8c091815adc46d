// The main window's frame as a person's mouse meets it on a desktop: a double click on the
// title bar maximises the window and the next one restores it.
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";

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

}  // namespace
}  // namespace journey
