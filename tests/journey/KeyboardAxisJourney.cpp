// The dubbing page's time axis with the keyboard alone, as a person who cannot use a mouse works
// it: 视频配音 opened through the navigation, a video and two audio clips added through their
// file dialogs, the play head stepped a screen on, a clip moved along the axis, one clip deleted
// with Delete and one from its menu, the video played and paused from the play head with space,
// and the play bar's sliders reached with Tab. After every
// action some control has the keys.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <cstdlib>

namespace journey {
namespace {

// The axis's arithmetic at the level a one-minute video opens at: 90 px a second from x 7.
constexpr int kOriginX = 7;
constexpr int kPxPerSecond = 90;

class KeyboardAxis : public Journey {
 protected:
  std::optional<UiWindow> Main() const {
    for (UiWindow& w : Windows()) {
      if (w.title == kMain) return w;
    }
    return std::nullopt;
  }
  // The control of the main window that has the keys; `text` gets what a person reads on it.
  std::optional<UiControl> Keys(std::string* text = nullptr) const { return KeysIn(kMain, text); }
  bool KeyUntil(const std::string& step, const std::string& key,
                const std::function<bool(const UiControl&, const std::string&)>& match,
                int presses = 60) {
    return Journey::KeyUntil(step, key, match, kMain, presses);
  }
  bool TabTo(const std::string& name) {
    return KeyUntil("Tab to " + name, "Tab",
                    [&](const UiControl& c, const std::string&) { return c.name == name; });
  }
  // After an action: some control of the main window has the keys.
  std::optional<UiControl> WaitForKeys(const std::string& step) {
    std::optional<UiControl> c;
    if (!PollUntil([&] { return (c = Keys()).has_value(); }, 10s)) FailStep(step, "no control");
    return c;
  }
  // The clips on the axis (left to right) and the axis itself.
  std::vector<UiControl> Clips() const {
    std::vector<UiControl> clips;
    if (const std::optional<UiWindow> w = Main()) {
      const UiControl* axis = Axis(*w);
      for (const UiControl& c : w->controls) {
        // The audio track is the upper one: its clips lie 40 to 64 px below the axis's top.
        if (axis && c.cls == "TimeAxisElementUI" && c.box.y < axis->box.y + 64) clips.push_back(c);
      }
    }
    std::sort(clips.begin(), clips.end(),
              [](const UiControl& a, const UiControl& b) { return a.box.x < b.box.x; });
    return clips;
  }
  static const UiControl* Axis(const UiWindow& w) {
    for (const UiControl& c : w.controls) {
      if (c.cls == "TimeAxisUI" && c.Visible()) return &c;
    }
    return nullptr;
  }
  // Where a control of the axis stands, in ms from the video's start, as its pixels tell.
  int MsOnAxis(const UiControl& c) const {
    const std::optional<UiWindow> w = Main();
    const UiControl* axis = w ? Axis(*w) : nullptr;
    return axis ? (c.box.x - axis->box.x - kOriginX) * 1000 / kPxPerSecond : -1;
  }
  // 导入音频 from the keys: the button, its file dialog, and the clip on the axis.
  bool ImportClip(const fs::path& clip, std::size_t clipsAfter) {
    if (!TabTo("btn_add_audio")) return false;
    x.Key("Return");
    if (!AnswerFileDialog(clip)) return false;
    return PollUntil([&] { return Clips().size() == clipsAfter; }, 30s) ||
           (FailStep("the clip on the axis", "not there"), false);
  }
  static bool InNavigation(const UiControl& c, const std::string&) { return c.cls == "TreeNodeUI"; }
  // Return on the navigation's 视频配音; the first visit's help box is declined with Escape.
  bool OpenTheToolDecliningItsHelp() {
    x.Key("Return");
    const auto help = WaitForWindow("the help box has the keys", [](const UiWindow& w) {
      return w.title != kMain && !w.WithText("不需要").empty() && w.active;
    });
    if (!help) return false;
    x.Key("Escape");
    return WaitForNoTitle(help->title) && WaitForKeys("the keys after the help box");
  }
  // Presses the key until the keys are on the named control, unless they are there already.
  bool KeyTo(const std::string& key, const std::string& name, int presses,
             const std::string& title = kMain) {
    const std::optional<UiControl> now = KeysIn(title);
    if (now && now->name == name) return true;
    return Journey::KeyUntil(
        key + " to " + name, key,
        [&](const UiControl& c, const std::string&) { return c.name == name; }, title, presses);
  }
  // The client's question answered with Return, as the default button takes it.
  bool ConfirmWithReturn(const std::string& question) {
    const auto box = WaitForWindow("asked " + question, [&](const UiWindow& w) {
      return w.active && !w.WithText(question).empty();
    });
    if (!box) return false;
    x.Key("Return");
    return WaitForNoTitle(box->title);
  }
};

TEST_F(KeyboardAxis, ClipsMovedAndDeletedAndThePlayHeadSteppedByKeys) {
  const fs::path video = Media() / "键盘 配音.mp4";
  ASSERT_TRUE(
      MakeMedia({"-f", "lavfi", "-i", "color=c=0x336699:s=320x180:d=60", "-f", "lavfi", "-i",
                 "sine=frequency=600:duration=60", "-c:v", "libx264", "-preset", "ultrafast",
                 "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", video.string()}));
  const fs::path first = Media() / "第一段.mp3";
  const fs::path second = Media() / "第二段.mp3";
  for (const fs::path& clip : {first, second}) {
    ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "sine=frequency=300:duration=2", clip.string()}));
  }
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));

  // 视频配音 through the navigation; the first visit's help box is declined with Escape.
  ASSERT_TRUE(KeyUntil("Tab to the navigation", "Tab", InNavigation));
  ASSERT_TRUE(KeyUntil("Down to 视频配音", "Down", [](const UiControl&, const std::string& text) {
    return text == "视频配音";
  }));
  ASSERT_TRUE(OpenTheToolDecliningItsHelp());

  // The video through 选择视频's file dialog.
  ASSERT_TRUE(TabTo("btn_select_file"));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(video));
  ASSERT_TRUE(WaitForControl(
      "the video's length shown", kMain, "lbl_duration_time",
      [](const UiControl& c) { return c.text == "01:00"; }, 60s));
  ASSERT_TRUE(WaitForKeys("the keys after the video came"));

  // The play bar: Tab goes from 播放 over the seek slider and 音量 to 更换视频.
  ASSERT_TRUE(TabTo("opt_play_video"));
  for (const char* next : {"slider_progress", "slider_vol", "btn_select_file_1"}) {
    x.Key("Tab");
    EXPECT_TRUE(WaitForControl(std::string("Tab to ") + next, kMain, next, HasFocus));
  }
  ASSERT_TRUE(TabTo("slider_progress"));
  Shot("the seek slider has the keys");

  // One clip at the start, then the play head a screen on with PageDown and the other clip
  // there.
  ASSERT_TRUE(ImportClip(first, 1));
  ASSERT_TRUE(TabTo("timeaxis_play_head"));
  const std::optional<UiWindow> before = Main();
  ASSERT_TRUE(before);
  const UiControl* view = before->Find("hor_timeaxis");
  const std::string timeBefore = before->Find("lbl_play_time")->text;
  ASSERT_TRUE(view);
  x.Key("Next");
  // A screen is the view's whole minor ticks (9 px, 100 ms each) beside the axis's margins.
  const int screenMs = (view->box.w - 12) / 9 * 100;
  // The handle is drawn from the play position's pixel, without the time origin's margin.
  const auto head = WaitForControl(
      "PageDown moves the play head a screen", kMain, "timeaxis_play_head",
      [&](const UiControl& c) {
        return c.Focused() &&
               std::abs(MsOnAxis(c) + kOriginX * 1000 / kPxPerSecond - screenMs) <= 20;
      });
  EXPECT_TRUE(head) << "a screen is " << screenMs << " ms";
  EXPECT_TRUE(WaitForControl("the time label follows", kMain, "lbl_play_time",
                             [&](const UiControl& c) { return c.text != timeBefore; }));
  Shot("the play head a screen on");
  ASSERT_TRUE(ImportClip(second, 2));

  // The first clip moved by the keys: three of the ruler's ticks, then with ctrl onto its next
  // labelled tick.
  ASSERT_TRUE(KeyUntil("Tab to the first clip", "Tab", [&](const UiControl& c, const std::string&) {
    return c.cls == "TimeAxisElementUI" && c.text == "第一段.mp3";
  }));
  for (int i = 0; i < 3; ++i) x.Key("Right");
  x.Key("ctrl+Right");
  const auto moved = WaitForControl("the first clip moved", kMain, "", [&](const UiControl& c) {
    return c.cls == "TimeAxisElementUI" && c.text == "第一段.mp3" && MsOnAxis(c) == 1000;
  });
  EXPECT_TRUE(moved) << "the clip starts at 0.3 s and ctrl takes it to the ruler's 1s";
  Shot("the first clip moved by the keys");

  // Deleted with Delete and the confirmation's Return: the keys go to the next clip.
  x.Key("Delete");
  ASSERT_TRUE(ConfirmWithReturn("确定要删除选中的音频吗？删除后将无法恢复"));
  ASSERT_TRUE(PollUntil([&] { return Clips().size() == 1; }, 30s)) << Shot("one clip deleted");
  const auto heir = WaitForKeys("the keys after Delete");
  ASSERT_TRUE(heir);
  EXPECT_TRUE(heir->cls == "TimeAxisElementUI" && heir->text == "第二段.mp3")
      << heir->name << " " << heir->cls << " " << heir->text << Shot("the keys after Delete");
  Shot("the keys on the next clip after Delete");

  // The other one from its menu: the menu key, Down to 删除音频, Return, and Return again.
  x.Key("Menu");
  ASSERT_TRUE(WaitForWindow("the clip's menu on its first item", [](const UiWindow& w) {
    return w.title == "菜单" && w.FocusedText() == "编辑";
  }));
  Shot("the clip's menu has the keys");
  x.Key("Down");
  ASSERT_TRUE(WaitForWindow("删除音频 has the keys", [](const UiWindow& w) {
    return w.title == "菜单" && w.FocusedText() == "删除音频";
  }));
  x.Key("Return");
  ASSERT_TRUE(ConfirmWithReturn("确定要删除选中的音频吗？删除后将无法恢复"));
  ASSERT_TRUE(PollUntil([&] { return Clips().empty(); }, 30s)) << Shot("both clips deleted");
  ASSERT_TRUE(WaitForControl("the keys on the play head", kMain, "timeaxis_play_head", HasFocus));
  // They work there, and Tab goes on from there, not from the window's first stop.
  const std::string timeNow = Main()->Find("lbl_play_time")->text;
  x.Key("Prior");
  EXPECT_TRUE(WaitForControl("PageUp moves the play head back", kMain, "lbl_play_time",
                             [&](const UiControl& c) { return c.text != timeNow; }));
  // Space there plays the video from the play head and pauses it again, as 播放/暂停 does, and
  // the keys stay on the play head.
  ASSERT_TRUE(WaitForControl("the preview offering to play", kMain, "opt_play_video",
                             [](const UiControl& c) { return !c.Selected(); }));
  const std::string timeAtHead = Main()->Find("lbl_play_time")->text;
  x.Key("space");
  EXPECT_TRUE(WaitForControl("space plays: the button offers 暂停", kMain, "opt_play_video",
                             [](const UiControl& c) { return c.Selected(); }));
  EXPECT_TRUE(WaitForControl(
      "the video plays on from the play head", kMain, "lbl_play_time",
      [&](const UiControl& c) { return c.text > timeAtHead; }, 60s));
  Shot("space on the play head plays");
  x.Key("space");
  EXPECT_TRUE(WaitForControl("space pauses: the button offers 播放", kMain, "opt_play_video",
                             [](const UiControl& c) { return !c.Selected(); }));
  EXPECT_TRUE(
      WaitForControl("the keys stay on the play head", kMain, "timeaxis_play_head", HasFocus));
  // The play head is one stop: shift+Tab goes to the control before the axis.
  x.Key("shift+Tab");
  EXPECT_TRUE(
      WaitForControl("shift+Tab from the play head", kMain, "btn_enlarge_timeaxis", HasFocus));
}

// The whole job by keys under a window manager, counted: 视频配音 opened from the navigation, a
// video chosen, a speech clip added and the video exported. The page's parts are F6 stops, so
// the time axis's tools are two keys from the player. ‹ 返回 then leads back to the page the
// client opened on, and F6 into the navigation frames that page's row, not the one the keys
// left there.
TEST_F(KeyboardAxis, AVideoIsDubbedAndExportedByKeysInFewStrokes) {
  // The fewest keys this route takes; more means a stop on the way was lost.
  constexpr int kJobKeys = 18;
  const fs::path video = Media() / "键盘 整段.mp4";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=0x336699:s=320x180:d=8", "-f", "lavfi", "-i",
                         "sine=frequency=600:duration=8", "-c:v", "libx264", "-preset", "ultrafast",
                         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", video.string()}));
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(WaitForKeys("the keys at the start"));
  const int before = x.KeysPressed();

  // 视频配音 from the navigation; the first visit's help box is declined with Escape.
  if (!InNavigation(*Keys(), "")) {
    ASSERT_TRUE(KeyUntil("shift+F6 to the navigation", "shift+F6", InNavigation, 3));
  }
  ASSERT_TRUE(KeyUntil("Down to 视频配音", "Down", [](const UiControl&, const std::string& text) {
    return text == "视频配音";
  }));
  ASSERT_TRUE(OpenTheToolDecliningItsHelp());

  // The video through 选择视频's file dialog; the keys wait on the player's 播放.
  ASSERT_TRUE(KeyTo("F6", "btn_select_file", 3));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(video));
  ASSERT_TRUE(WaitForControl(
      "the video's length shown", kMain, "lbl_duration_time",
      [](const UiControl& c) { return c.text == "00:08"; }, 60s));
  ASSERT_TRUE(WaitForControl("the keys on 播放", kMain, "opt_play_video", HasFocus));

  // The time axis's tools are a part of the page of their own: F6 from the player reaches them.
  ASSERT_TRUE(KeyTo("F6", "btn_add_text", 3));
  EXPECT_TRUE(Keys()->Framed());
  Shot("添加配音 reached by F6");
  x.Key("Return");
  ASSERT_TRUE(WaitForTitle("配音"));
  ASSERT_TRUE(WaitForVoice("配音"));
  ASSERT_TRUE(WaitForControl("the keys in the pop-up's editor", "配音", "richedit_text", HasFocus));
  ASSERT_TRUE(x.Paste("键盘配好了这段话。"));
  ASSERT_TRUE(WaitForControl("the text pasted", "配音", "richedit_text",
                             [](const UiControl& c) { return c.text == "键盘配好了这段话。"; }));
  // Out of the editor backwards (Tab in it types a tab), round to the last button.
  x.Key("ctrl+shift+Tab");
  ASSERT_TRUE(KeyTo("shift+Tab", "btn_start_convert", 3, "配音"));
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle("配音", 120s));
  ASSERT_TRUE(PollUntil([&] { return Clips().size() == 1; }, 60s)) << Shot("the speech clip");

  // 导出视频 ends the settings, just before the time axis's tools in the Tab order.
  ASSERT_TRUE(WaitForControl(
      "the main window usable again", kMain, "btn_add_text",
      [](const UiControl& c) { return c.Focused(); }, 60s));
  ASSERT_TRUE(KeyTo("shift+Tab", "btn_start_convert", 3));
  x.Key("Return");
  const fs::path exported = WaitForNewFile(DefaultOutputFolder(), ".mp4", {}, 300s);
  ASSERT_FALSE(exported.empty());
  const int keys = x.KeysPressed() - before;
  RecordProperty("keys_for_the_whole_job", keys);
  EXPECT_LE(keys, kJobKeys) << Shot("the video exported");

  // ‹ 返回 to the page the client opened on; F6 into the navigation frames its row.
  ASSERT_TRUE(WaitForWindow(
      "the main window has the keys after the export",
      [](const UiWindow& w) { return w.title == kMain && w.active && w.enabled; }, 60s));
  ASSERT_TRUE(KeyTo("F6", "btn_return1", 4));
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("back on 智能配音", kMain, "lbl_title",
                             [](const UiControl& c) { return c.text == "智能配音"; }));
  ASSERT_TRUE(KeyUntil("F6 to the navigation", "F6", InNavigation, 3));
  std::string row;
  const std::optional<UiControl> entry = KeysIn(kMain, &row);
  ASSERT_TRUE(entry);
  EXPECT_EQ(row, "专业配音") << Shot("F6 into the navigation after ‹ 返回");
  EXPECT_TRUE(entry->Framed());
  Shot("the row of the page shown");
}

}  // namespace
}  // namespace journey
