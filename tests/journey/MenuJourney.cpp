// The client's menus with the keyboard alone, as a person who works from the keys uses them:
// 设置 opened with Return or space starts on its first item, the arrows, Home and End walk
// the items, Return chooses and Escape hands the keys back to the button.
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

constexpr char kMenu[] = "菜单";

class Menus : public Journey {
 protected:
  // The named control a person can see in the window (pages hide their own copies of a name).
  static const UiControl* VisibleNamed(const UiWindow& w, const std::string& name) {
    for (const UiControl& c : w.controls) {
      if (c.name == name && c.Visible() && c.Enabled() && w.box.Contains(c.box)) return &c;
    }
    return nullptr;
  }

  bool MenuOn(const std::string& step, const std::string& item) {
    return WaitForWindow(
               step, [&](const UiWindow& w) { return w.title == kMenu && w.FocusedText() == item; })
        .has_value();
  }

  bool SettingsButtonHasTheKeys(const std::string& step) {
    return WaitForWindow(step,
                         [](const UiWindow& w) {
                           const UiControl* button =
                               w.title == kMain && w.active ? w.Find("btn_setting") : nullptr;
                           return button && button->Focused();
                         })
        .has_value();
  }
};

TEST_F(Menus, TheSettingsMenuIsWalkedAndChosenFromTheKeyboard) {
  ASSERT_TRUE(x.StartWindowManager(Home().string()));
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForTitle(kMain));
  // The keys are put on 设置 the way the other journeys leave them there: the menu opened by
  // the pointer and closed with Escape.
  ASSERT_TRUE(ClickControl(kMain, "btn_setting"));
  ASSERT_TRUE(WaitForTitle(kMenu));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle(kMenu, 10s));
  ASSERT_TRUE(SettingsButtonHasTheKeys("the settings button has the keys"));

  x.Key("Return");
  ASSERT_TRUE(MenuOn("Return opens the menu on its first item", "设置"));
  Shot("the settings menu opened from the keyboard");
  x.Key("Down");
  ASSERT_TRUE(MenuOn("Down steps over the divider", "使用帮助"));
  x.Key("End");
  ASSERT_TRUE(MenuOn("End goes to the last item", "关于我们"));
  x.Key("Home");
  ASSERT_TRUE(MenuOn("Home goes back to the first", "设置"));
  x.Key("Up");
  ASSERT_TRUE(MenuOn("Up on the first item stays there", "设置"));
  x.Key("Down");
  x.Key("Down");
  ASSERT_TRUE(MenuOn("two Downs reach the last", "关于我们"));
  Shot("the focus on 关于我们");
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle(kMenu, 10s));
  ASSERT_TRUE(SettingsButtonHasTheKeys("Escape gives the keys back to 设置"));

  // space opens it too, and Return on the first item opens the settings centre.
  x.Key("space");
  ASSERT_TRUE(MenuOn("space opens the menu on its first item", "设置"));
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle(kMenu, 10s));
  ASSERT_TRUE(WaitForTitle("aAboutWnd", 60s)) << Shot("设置中心 not opened by Return");
  ASSERT_TRUE(ClickControl("aAboutWnd", "btn_close"));
  ASSERT_TRUE(WaitForNoTitle("aAboutWnd"));
}

// A touchpad's tap (press and release at once) outside the open menu closes it and is the
// click it was meant to be: 更改 opens its folder dialog, a tab switches.
TEST_F(Menus, ATapOutsideTheOpenMenuReachesTheTappedControl) {
  ASSERT_TRUE(x.StartWindowManager(Home().string()));
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  const auto tapOn = [&](const std::string& name) {
    const auto shown = WaitForWindow("a main window that shows " + name, [&](const UiWindow& w) {
      return w.title == kMain && VisibleNamed(w, name) != nullptr;
    });
    if (!shown) return false;
    const UiControl* c = VisibleNamed(*shown, name);
    x.Tap(c->box.CenterX(), c->box.CenterY());
    return true;
  };

  ASSERT_TRUE(ClickControl(kMain, "btn_setting"));
  ASSERT_TRUE(WaitForTitle(kMenu));
  ASSERT_TRUE(tapOn("btn_modify_path"));
  EXPECT_TRUE(WaitForNoTitle(kMenu, 10s)) << Shot("menu after a tap on 更改");
  // Waited for with the keys, as a person sees it come to the front before pressing Escape.
  ASSERT_TRUE(WaitForWindow("the tap on 更改 opens the folder dialog", [](const UiWindow& w) {
    return w.cls == "QFileDialog" && w.active;
  })) << Shot("no folder dialog after the tap");
  x.Key("Escape");
  ASSERT_TRUE(WaitForWindow("the folder dialog gone",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));

  ASSERT_TRUE(ClickControl(kMain, "btn_setting"));
  ASSERT_TRUE(WaitForTitle(kMenu));
  ASSERT_TRUE(tapOn("opt_file_to_audio"));
  EXPECT_TRUE(WaitForNoTitle(kMenu, 10s)) << Shot("menu after a tap on the tab");
  EXPECT_TRUE(WaitForControl("the tapped tab is chosen", kMain, "opt_file_to_audio",
                             [](const UiControl& c) { return c.Selected(); }))
      << Shot("the tab not chosen by the tap");
}

}  // namespace
}  // namespace journey
