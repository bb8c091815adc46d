// The main job with the keyboard alone, as a person who cannot use a mouse does it: a text
// pasted, a voice picked, the conversion started, the task list opened through the navigation,
// the result played and 设置中心 opened from the 设置 menu; a recording made text; a video added
// with the keys leaves them on its list. The whole jobs count their keys.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace journey {
namespace {

constexpr char kAloneText[] = "键盘一个人也能配音。";

class KeyboardAlone : public Journey {
 protected:
  // The control of the window that has the keys, and the tool name of the navigation entry it
  // is when it is one.
  struct Focus {
    std::string name;
    std::string cls;
    std::string tool;
    Box box;
    bool Same(const Focus& o) const {
      return name == o.name && cls == o.cls && box.x == o.box.x && box.y == o.box.y;
    }
  };
  std::optional<Focus> FocusOf(const std::string& title) const {
    std::string text;
    const std::optional<UiControl> c = KeysIn(title, &text);
    if (!c) return std::nullopt;
    return Focus{c->name, c->cls, c->cls == "TreeNodeUI" ? text : std::string(), c->box};
  }
  // Presses the key once and waits for the focus to move, as a person watches the frame go.
  std::optional<Focus> PressAndWatch(const std::string& key, const std::string& title = kMain) {
    Journey::PressAndWatch(key, title);
    return FocusOf(title);
  }
  // Presses the key until the focus satisfies `match`; at most `presses` times.
  bool KeyUntil(const std::string& step, const std::string& key,
                const std::function<bool(const Focus&)>& match, int presses = 40,
                const std::string& title = kMain) {
    return Journey::KeyUntil(
        step, key,
        [&](const UiControl&, const std::string&) {
          const std::optional<Focus> f = FocusOf(title);
          return f && match(*f);
        },
        title, presses);
  }
  bool TabTo(const std::string& name, const std::string& title = kMain) {
    return KeyUntil(
        "Tab to " + name, "Tab", [&](const Focus& f) { return f.name == name; }, 40, title);
  }
  static bool InNavigation(const Focus& f) { return f.cls == "TreeNodeUI"; }
  // Tab to the navigation, then Down to the tool and Return to open it.
  bool OpenThroughNavigation(const std::string& tool, const std::string& shot = {}) {
    if (!KeyUntil("Tab to the navigation", "Tab", InNavigation)) return false;
    if (!shot.empty()) Shot(shot);
    const std::optional<Focus> at = FocusOf(kMain);
    // Home to the first entry, then Down to the tool.
    if (!at || at->tool != tool) {
      x.Key("Home");
      if (!PollUntil([&] { return FocusOf(kMain) && FocusOf(kMain)->tool == "专业配音"; }, 10s)) {
        FailStep("Home in the navigation", "not on the first entry");
        return false;
      }
      if (tool != "专业配音" &&
          !KeyUntil(
              "Down to " + tool, "Down", [&](const Focus& f) { return f.tool == tool; }, 12))
        return false;
    }
    x.Key("Return");
    return WaitForControl("the page of " + tool + " shows", kMain, "lbl_title",
                          [&](const UiControl& c) {
                            return c.text == (tool == "专业配音" ? "智能配音" : tool);
                          })
        .has_value();
  }
};

TEST_F(KeyboardAlone, PasteVoiceConvertTaskListPlayAndSettings) {
  // The keys from the start to the mp3: ctrl+v; ctrl+Tab out of the editor and 9 Tabs along its
  // tools to the voice button; the picker's Return, Tab, Tab, Down, Tab, Right and Return; 13
  // Tabs along the voice's settings to 开始转换 and Return. More means a key went astray.
  constexpr int kJobKeys = 32;
  ASSERT_TRUE(StartClient());
  const auto voice = WaitForVoice(kMain);
  ASSERT_TRUE(voice);
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  const int before = x.KeysPressed();

  // The editor, reached with Tab; a text pasted into it.
  const std::optional<Focus> first = FocusOf(kMain);
  if (!first || first->name != "richedit_text") {
    ASSERT_TRUE(TabTo("richedit_text"));
  }
  ASSERT_TRUE(x.Paste(kAloneText));
  ASSERT_TRUE(WaitForControl("the pasted text", kMain, "richedit_text",
                             [](const UiControl& c) { return c.text == kAloneText; }));

  // A voice picked in the picker with the keys: groups, cards, an arrow and Return.
  x.Key("ctrl+Tab");
  ASSERT_TRUE(WaitForControl("ctrl+Tab leaves the editor", kMain, "btn_import_doc", HasFocus));
  ASSERT_TRUE(TabTo("btn_sel_anchor"));
  ASSERT_TRUE(PickVoiceWithKeys(kMain, voice->text));

  // The conversion, started with Return on 开始转换.
  ASSERT_TRUE(TabTo("btn_start_convert"));
  x.Key("Return");
  const fs::path made = WaitForNewFile(DefaultOutputFolder(), ".mp3");
  ASSERT_FALSE(made.empty());
  const int keys = x.KeysPressed() - before;
  RecordProperty("keys_for_the_whole_job", keys);
  EXPECT_LE(keys, kJobKeys) << Shot("the speech made");

  // 任务列表 through the navigation; the keys stay on its entry once the page is open.
  ASSERT_TRUE(OpenThroughNavigation("任务列表", "the focused navigation"));
  ASSERT_TRUE(WaitForControl(
      "the finished row", kMain, "lbl_statu",
      [](const UiControl& c) { return c.text == "转换成功"; }, 60s));
  const std::optional<Focus> stayed = FocusOf(kMain);
  EXPECT_TRUE(stayed && InNavigation(*stayed) && stayed->tool == "任务列表")
      << Shot("the keys after opening 任务列表");
  Shot("任务列表 opened from the keyboard");

  // Left folds 工具箱 and Right unfolds it; its arrow turns with it.
  const auto toolShown = [](const std::string& tool) {
    return [tool](const UiWindow& w) { return w.title == kMain && !w.WithText(tool).empty(); };
  };
  ASSERT_TRUE(KeyUntil(
      "Down to 工具箱", "Down", [](const Focus& f) { return InNavigation(f) && f.tool.empty(); },
      3));
  x.Key("Left");
  ASSERT_TRUE(WaitForWindow("Left folds 工具箱", [&](const UiWindow& w) {
    return w.title == kMain && !toolShown("图片翻译")(w);
  }));
  Shot("工具箱 folded from the keys");
  x.Key("Right");
  ASSERT_TRUE(WaitForWindow("Right unfolds 工具箱", toolShown("图片翻译")));
  Shot("工具箱 unfolded from the keys");

  // The result played: Return on the row's 播放 hands the file to the desktop's player.
  const std::size_t asked = DesktopRequests().size();
  ASSERT_TRUE(TabTo("btn_play"));
  x.Key("Return");
  ASSERT_TRUE(PollUntil([&] { return DesktopRequests().size() > asked; }, 30s))
      << Shot("play the result");
  const std::string played = DesktopRequests().back();
  EXPECT_EQ(played.rfind("xdg-open file:///", 0), 0u) << played;
  EXPECT_EQ(played.substr(played.size() - 4), ".mp3") << played;

  // 设置中心 through the 设置 menu: Return opens the menu on its first item, Return chooses it.
  ASSERT_TRUE(TabTo("btn_setting"));
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow("the 设置 menu on its first item", [](const UiWindow& w) {
    return w.title == "菜单" && std::any_of(w.controls.begin(), w.controls.end(),
                                            [](const UiControl& c) { return c.Focused(); });
  }));
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow(
      "设置中心 has the keys", [](const UiWindow& w) { return w.title == "aAboutWnd" && w.active; },
      60s));
  Shot("设置中心 opened from the keyboard");
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("aAboutWnd"));
  ASSERT_TRUE(WaitForControl("the keys back on 设置", kMain, "btn_setting", HasFocus));
}

// A recording made text with the keys alone under a window manager, counted: 录音转文字 opened
// from the navigation, an English recording added through the file dialog, 英文 chosen and the
// conversion started; the job is done when its text file is in the output folder.
TEST_F(KeyboardAlone, ARecordingBecomesTextByKeysInFewStrokes) {
  // shift+F6 to the navigation, Down Down to 录音转文字 and Return; F6 into the page on its add
  // button and Return; the dialog's ctrl+a, ctrl+v and Return; 7 Tabs from the listed row to 英文
  // and space; 4 Tabs to 开始转换 and Return. More means a key went astray.
  constexpr int kJobKeys = 22;
  const fs::path wav = Media() / "speech.wav";
  Capture("/usr/bin/espeak-ng",
          {"-w", wav.string(), "hello world. this is a test of the speech recognition."});
  const fs::path recording = Media() / "键盘 录音.mp3";
  ASSERT_TRUE(MakeMedia({"-i", wav.string(), recording.string()}));
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(PollUntil([&] { return FocusOf(kMain).has_value(); }, 30s))
      << Shot("the keys at the start");
  const int before = x.KeysPressed();

  const std::optional<Focus> first = FocusOf(kMain);
  if (!first || !InNavigation(*first)) {
    ASSERT_TRUE(KeyUntil("shift+F6 to the navigation", "shift+F6", InNavigation, 3));
  }
  ASSERT_TRUE(KeyUntil(
      "Down to 录音转文字", "Down", [](const Focus& f) { return f.tool == "录音转文字"; }, 12));
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("the page of 录音转文字", kMain, "lbl_title",
                             [](const UiControl& c) { return c.text == "录音转文字"; }));
  // Either add button opens the file dialog: the page's first stop or the one in its middle.
  ASSERT_TRUE(KeyUntil(
      "F6 to an add button", "F6",
      [](const Focus& f) { return f.name == "btn_select_file_1" || f.name == "btn_select_file"; },
      3));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(recording));
  ASSERT_TRUE(WaitForControl("the recording is listed", kMain, "lbl_file_name",
                             [](const UiControl& c) { return c.text == "键盘 录音.mp3"; }));
  ASSERT_TRUE(TabTo("opt_lan_eng"));
  x.Key("space");
  ASSERT_TRUE(WaitForControl("英文 chosen", kMain, "opt_lan_eng",
                             [](const UiControl& c) { return c.Selected(); }));
  ASSERT_TRUE(TabTo("btn_start_convert"));
  x.Key("Return");
  // The text file, once it has the recogniser's words (which are its own: what counts is that
  // the speech gave some).
  std::string heard;
  const bool made = PollUntil(
      [&] {
        const std::vector<fs::path> texts = FilesWithExtension(DefaultOutputFolder(), ".txt");
        if (texts.empty()) return false;
        std::ifstream in(texts.front(), std::ios::binary);
        heard.assign(std::istreambuf_iterator<char>(in), {});
        return !heard.empty();
      },
      240s);
  ASSERT_TRUE(made) << Shot("the recording made text");
  const int keys = x.KeysPressed() - before;
  RecordProperty("keys_for_the_whole_job", keys);
  EXPECT_LE(keys, kJobKeys) << Shot("the recording made text");
}

// A video added through 添加视频文件 from the keyboard: the button goes with the empty page and
// the keys go to the list that shows in its place, not back to the window's first stop.
TEST_F(KeyboardAlone, TheKeysStayOnThePageAfterFilesAreAdded) {
  const fs::path video = Media() / "键盘 视频.mp4";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=0x336699:s=320x180:d=2", "-c:v", "libx264",
                         "-pix_fmt", "yuv420p", video.string()}));
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(OpenThroughNavigation("视频转语音"));
  ASSERT_TRUE(TabTo("btn_select_file"));
  Shot("添加视频文件 focused");
  x.Key("space");
  ASSERT_TRUE(AnswerFileDialog(video));
  ASSERT_TRUE(WaitForControl("the video is listed", kMain, "lbl_file_name",
                             [](const UiControl& c) { return c.text == "键盘 视频.mp4"; }));
  ASSERT_TRUE(WaitForControl("the keys on the list's row", kMain, "btn_play", HasFocus));
  Shot("the keys on the list after adding");
  // The next Tab goes on from the list, towards 开始转换, not from the window's first stop.
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab goes on along the row", kMain, "btn_open", HasFocus));
}

// The login window by keys alone: opened from 登录 / 注册, the phone panel chosen with Return, a
// number typed and a code asked for, which a wrong number answers with its notice; the window
// closed with its ✕ gives the keys back to the button that opened it.
TEST_F(KeyboardAlone, TheLoginWindowIsUsedAndLeftByKeys) {
  constexpr char kLogin[] = "用户登录";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(TabTo("btn_user_login"));
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow("the login window has the keys",
                            [&](const UiWindow& w) { return w.title == kLogin && w.active; }));
  // It opens on the QR page with the keys on 手机号登录; Return there leaves them in the number.
  ASSERT_TRUE(WaitForControl("the keys on 手机号登录", kLogin, "btn_phone_login", HasFocus));
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("the keys in the phone field", kLogin, "edit_login_phone",
                             [](const UiControl& c) { return c.Visible() && c.Focused(); }));
  x.Type("1380");
  ASSERT_TRUE(WaitForControl("the number typed", kLogin, "edit_login_phone",
                             [](const UiControl& c) { return c.text == "1380"; }));
  ASSERT_TRUE(TabTo("btn_login_send_ver_code", kLogin));
  Shot("获取验证码 focused");
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow("the notice of a wrong number", [](const UiWindow& w) {
    return w.title == "ShowToastWnd007" && !w.WithText("手机号码长度不正确").empty();
  }));
  ASSERT_TRUE(TabTo("btn_close", kLogin));
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle(kLogin));
  ASSERT_TRUE(WaitForControl("the keys back on 登录 / 注册", kMain, "btn_user_login", HasFocus));
}

}  // namespace
}  // namespace journey
