// The client's menus with the keyboard alone, as a person who works from the keys uses them:
// 设置 opened with Return or space starts on its first item, the arrows, Home and End walk
// the items, Return chooses and Escape hands the keys back to the button.
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";
constexpr char kMenu[] = "菜单";

class Menus : public Journey {
 protected:
  // The text of the menu item the keys are on: the focused row's label (the row itself has
  // none), or the focused control's own text.
  static std::string FocusedItem(const UiWindow& menu) {
    for (size_t i = 0; i < menu.controls.size(); ++i) {
      const UiControl& c = menu.controls[i];
      if (!c.Focused()) continue;
      if (!c.text.empty()) return c.text;
      for (size_t j = i + 1; j < menu.controls.size() && menu.controls[j].depth > c.depth; ++j) {
        if (!menu.controls[j].text.empty()) return menu.controls[j].text;
      }
    }
    return {};
  }

  bool MenuOn(const std::string& step, const std::string& item) {
    return WaitForWindow(
               step, [&](const UiWindow& w) { return w.title == kMenu && FocusedItem(w) == item; })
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

}  // namespace
}  // namespace journey
