// Where the keys go after each action, with the keyboard alone: F6 between the navigation, the
// page and the header; the hints' ✕; 试听一下 and its preview; 导入文本's file dialog; files
// added through either add button; rows deleted down to an empty list, on a conversion page and
// on the task list; ‹ 返回 from the dubbing page. After every step a control has the keys, and it
// is the one a person expects.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <fstream>

namespace journey {
namespace {

constexpr char kPreviewedText[] = "先听一听再转换。";

class KeyboardFlow : public Journey {
 protected:
  using Match = std::function<bool(const UiControl&)>;
  // The control of the main window that has the keys; null when none has them. `tool` gets the
  // tool's name when it is an entry of the navigation.
  std::optional<UiControl> Focus(std::string* tool = nullptr,
                                 const std::string& title = kMain) const {
    std::string text;
    const std::optional<UiControl> c = KeysIn(title, &text);
    if (tool) *tool = c && c->cls == "TreeNodeUI" ? text : std::string();
    return c;
  }
  // Waits until the keys are on a control that satisfies `match`; fails the step otherwise.
  bool KeysOn(const std::string& step, const Match& match) {
    std::optional<UiControl> now;
    if (PollUntil(
            [&] {
              now = Focus();
              return now && match(*now);
            },
            15s)) {
      return true;
    }
    FailStep(step, now ? "the keys are on " + now->name + " (" + now->cls + ")"
                       : "no control has the keys");
    return false;
  }
  bool KeysOn(const std::string& step, const std::string& name) {
    return KeysOn(step, [&](const UiControl& c) { return c.name == name; });
  }
  static Match Named(const std::string& name) {
    return [name](const UiControl& c) { return c.name == name; };
  }
  // The open language list: a window of its own that shows the languages.
  static bool LanguageList(const UiWindow& w) {
    return w.title != kMain && !w.WithText("韩文").empty();
  }
  bool ListGone() const {
    const auto windows = Windows();
    return std::none_of(windows.begin(), windows.end(), LanguageList);
  }
  // Presses the key (ctrl+Tab out of the editor, which types Tab) until the keys reach a
  // control that satisfies `match`, unless they are on one already.
  bool KeyTo(const std::string& key, const Match& match, const std::string& step, int presses = 60,
             const std::string& title = kMain) {
    const std::optional<UiControl> before = Focus(nullptr, title);
    if (before && match(*before)) return true;
    return KeyUntil(
        step, key, [&](const UiControl& c, const std::string&) { return match(c); }, title,
        presses);
  }
  bool KeyTo(const std::string& key, const std::string& name) {
    return KeyTo(key, Named(name), key + " to " + name);
  }
  // The row (from 0) of the list whose button of that name has the keys; -1 for none.
  int FocusedRow(const std::string& button) const {
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      const std::vector<const UiControl*> all = w.All(button);
      for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->Focused()) return static_cast<int>(i);
      }
    }
    return -1;
  }
  static bool InNavigation(const UiControl& c) { return c.cls == "TreeNodeUI"; }
  static bool InHeader(const UiControl& c) {
    static const std::vector<std::string> names = {
        "btn_return1",      "btn_go_taskcenter", "btn_user_login", "btn_user_center",
        "btn_official_web", "btn_feedback",      "btn_setting",    "btn_min",
        "btn_max",          "btn_restore",       "btn_close"};
    return std::find(names.begin(), names.end(), c.name) != names.end();
  }
  static bool InPage(const UiControl& c) {
    return !InNavigation(c) && !InHeader(c) && c.name != "btn_online_service" &&
           c.name != "btn_phone_clietn_download";
  }
  // The tool's entry of the navigation, reached by F6, Home and Down, opened with Return.
  bool OpenTool(const std::string& tool) {
    if (!KeyTo("F6", InNavigation, "F6 to the navigation", 3)) return false;
    x.Key("Home");
    const auto onTool = [&](const UiControl&) {
      std::string name;
      return Focus(&name) && name == tool;
    };
    if (!KeyTo("Down", onTool, "Down to " + tool, 12)) return false;
    x.Key("Return");
    return WaitForControl("the page of " + tool, kMain, "lbl_title",
                          [&](const UiControl& c) { return c.text == tool; })
        .has_value();
  }
  // The client started, with the keys brought by Tab to the navigation and by F6 from there into
  // the speech page it opens on.
  bool StartOnTheSpeechPage() {
    if (!StartClient() || !WaitForVoice(kMain) ||
        !WaitForWindow("the main window has the keys",
                       [](const UiWindow& w) { return w.title == kMain && w.active; }) ||
        !KeyTo("Tab", InNavigation, "Tab to the navigation")) {
      return false;
    }
    x.Key("F6");
    return KeysOn("F6 from the navigation to the page", InPage);
  }
  // The client started, the tool box's page opened by a click on its entry and the keys brought
  // into it with F6.
  bool StartOnToolBoxPage(const std::string& tool) {
    if (!StartClient() || !WaitForVoice(kMain) ||
        !WaitForWindow("the main window has the keys",
                       [](const UiWindow& w) { return w.title == kMain && w.active; })) {
      return false;
    }
    // The tool sits in the tree's tool box group, which a person opens when it is closed.
    const auto windows = Windows();
    if (std::none_of(windows.begin(), windows.end(), [&](const UiWindow& w) {
          return w.title == kMain && !w.WithText(tool).empty();
        })) {
      if (!ClickText(kMain, "工具箱")) return false;
    }
    if (!ClickText(kMain, tool)) return false;
    x.Key("F6");
    return KeysOn("F6 into the page", InPage);
  }
  // Return on the focused 删除 and Return on the question's default button.
  bool DeleteFocusedRow(const std::string& step) {
    x.Key("Return");
    const auto asks = [](const UiWindow& w) {
      const UiControl* text = w.Find("MsgInfo_Text");
      return w.active && text && text->text.find("确定要删除吗") != std::string::npos;
    };
    if (!WaitForWindow(step + ": the question has the keys", asks)) return false;
    x.Key("Return");
    return PollUntil(
        [&] {
          const auto windows = Windows();
          return std::none_of(windows.begin(), windows.end(), asks);
        },
        30s);
  }
};

TEST_F(KeyboardFlow, TheKeysGoWhereThePersonLooksNext) {
  fs::path videos[2];
  for (int i = 0; i < 2; ++i) {
    videos[i] = Media() / ("键盘 视频" + std::to_string(i + 1) + ".mp4");
    ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=0x336699:s=320x180:d=2", "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", videos[i].string()}));
  }
  // F6 and shift+F6 go round the navigation, the page and the header, each entered on the
  // control it had last, else on its first.
  ASSERT_TRUE(StartOnTheSpeechPage());
  Shot("F6 on the page");
  // Back within the page to the editor, where a text to listen to is pasted.
  ASSERT_TRUE(KeyTo("shift+Tab", "richedit_text"));
  ASSERT_TRUE(x.Paste(kPreviewedText));
  ASSERT_TRUE(WaitForControl("the text pasted", kMain, "richedit_text",
                             [](const UiControl& c) { return c.text == kPreviewedText; }));
  x.Key("F6");
  ASSERT_TRUE(KeysOn("F6 on to the header", InHeader));
  const std::string header = Focus()->name;
  Shot("F6 on the header");
  x.Key("F6");
  ASSERT_TRUE(KeysOn("F6 round to the navigation, on the tool it left", InNavigation));
  x.Key("F6");
  ASSERT_TRUE(KeysOn("F6 to the page, on the editor it left", "richedit_text"));
  x.Key("shift+F6");
  ASSERT_TRUE(KeysOn("shift+F6 back to the navigation", InNavigation));
  x.Key("shift+F6");
  ASSERT_TRUE(KeysOn("shift+F6 back to the header", header));
  x.Key("shift+F6");
  ASSERT_TRUE(KeysOn("shift+F6 back to the page", "richedit_text"));

  // The hint over 试听一下 closed by its ✕: the keys go to the button the hint stood over.
  ASSERT_TRUE(KeyTo("Tab", "btn_close_go_try_listen"));
  Shot("the hint's ✕ focused");
  x.Key("Return");
  ASSERT_TRUE(KeysOn("after the hint's ✕: 试听一下", "btn_try_listen"));

  // 试听一下 keeps the keys while its preview plays (it reads 停止试听), and Return stops it.
  x.Key("Return");
  ASSERT_TRUE(WaitForControl(
      "the preview plays", kMain, "btn_try_listen",
      [](const UiControl& c) { return c.text == "停止试听"; }, 120s));
  ASSERT_TRUE(KeysOn("after 试听一下: still on it", "btn_try_listen"));
  Shot("the keys on 停止试听");
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("the preview stopped", kMain, "btn_try_listen",
                             [](const UiControl& c) { return c.text == "试听一下"; }));
  ASSERT_TRUE(KeysOn("after 停止试听: still on it", "btn_try_listen"));

  // The other hint, over the voice button: its ✕ hands the keys to that button.
  ASSERT_TRUE(KeyTo("shift+Tab", "btn_close_go_sel_anchor"));
  x.Key("Return");
  ASSERT_TRUE(KeysOn("after the voice hint's ✕: the voice button", "btn_sel_anchor"));

  // Two conversions for the task list, started with Return on 开始转换: the same text twice
  // would reuse the first, so the second is made as WAV.
  ASSERT_TRUE(KeyTo("Tab", "btn_start_convert"));
  x.Key("Return");
  ASSERT_FALSE(WaitForNewFile(DefaultOutputFolder(), ".mp3").empty());
  ASSERT_TRUE(KeysOn("after 开始转换: still on it", "btn_start_convert"));
  ASSERT_TRUE(KeyTo("shift+Tab", "opt_output_wav"));
  x.Key("space");
  ASSERT_TRUE(KeyTo("Tab", "btn_start_convert"));
  x.Key("Return");
  ASSERT_FALSE(WaitForNewFile(DefaultOutputFolder(), ".wav").empty());

  // Files added from the centre button and from the one at the top right: the keys go to the
  // first row each added.
  ASSERT_TRUE(OpenTool("视频转语音"));
  x.Key("F6");
  ASSERT_TRUE(KeysOn("F6 into the page", InPage));
  ASSERT_TRUE(KeyTo("Tab", "btn_select_file"));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(videos[0]));
  ASSERT_TRUE(WaitForControl("the first video listed", kMain, "lbl_file_name",
                             [](const UiControl& c) { return c.text == "键盘 视频1.mp4"; }));
  ASSERT_TRUE(KeysOn("after the first add: its row", "btn_play"));
  EXPECT_EQ(FocusedRow("btn_play"), 0);
  ASSERT_TRUE(KeyTo("shift+Tab", "btn_select_file_1"));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(videos[1]));
  ASSERT_TRUE(KeysOn("after 添加视频文件: the new row", "btn_play"));
  EXPECT_EQ(FocusedRow("btn_play"), 1);
  Shot("the keys on the row just added");

  // 删除 on the last row: the keys go to the row before; on the only row: to the centre add
  // button that the empty list shows.
  ASSERT_TRUE(KeyTo("Tab", "btn_delete"));
  ASSERT_EQ(FocusedRow("btn_delete"), 1);
  ASSERT_TRUE(DeleteFocusedRow("the second row deleted"));
  ASSERT_TRUE(KeysOn("after deleting the last row: the row before", "btn_play"));
  EXPECT_EQ(FocusedRow("btn_play"), 0);
  ASSERT_TRUE(KeyTo("Tab", "btn_delete"));
  ASSERT_TRUE(DeleteFocusedRow("the only row deleted"));
  ASSERT_TRUE(KeysOn("after deleting the only row: the add button", "btn_select_file"));
  Shot("the keys on the add button of the emptied list");
  // The next Tab goes on from there, not from the window's first stop.
  x.Key("Tab");
  ASSERT_TRUE(KeysOn("Tab goes on from the add button", InPage));

  // The task list: 删除 on the first of two rows hands the keys to the row that takes its
  // place; on the only row, to the first of the type filters above the emptied list.
  ASSERT_TRUE(OpenTool("任务列表"));
  ASSERT_TRUE(WaitForWindow(
      "two finished rows",
      [](const UiWindow& w) {
        const auto rows = w.All("lbl_statu");
        return w.title == kMain && rows.size() == 2 &&
               std::all_of(rows.begin(), rows.end(),
                           [](const UiControl* c) { return c->text == "转换成功"; });
      },
      60s));
  x.Key("F6");
  ASSERT_TRUE(KeysOn("F6 into the task list", InPage));
  ASSERT_TRUE(KeyTo("Tab", "btn_delete"));
  ASSERT_EQ(FocusedRow("btn_delete"), 0);
  ASSERT_TRUE(DeleteFocusedRow("the first task deleted"));
  ASSERT_TRUE(KeysOn("after deleting the first task: the row in its place", "btn_play"));
  EXPECT_EQ(FocusedRow("btn_play"), 0);
  Shot("the keys on the task that took the deleted one's place");
  ASSERT_TRUE(KeyTo("Tab", "btn_delete"));
  ASSERT_TRUE(DeleteFocusedRow("the only task deleted"));
  ASSERT_TRUE(KeysOn("after deleting the only task: the type filter 全部", "opt_all_type"));
  Shot("the keys after the task list emptied");

  // ‹ 返回 from the dubbing page holding a video: the keys go to the page it leads back to.
  ASSERT_TRUE(OpenTool("视频配音"));
  const auto help = WaitForWindow("the help box has the keys", [](const UiWindow& w) {
    return w.title != kMain && w.active && !w.WithText("不需要").empty();
  });
  ASSERT_TRUE(help);
  ASSERT_TRUE(KeyTo(
      "Tab", [](const UiControl& c) { return c.text == "不需要"; }, "Tab to 不需要", 8,
      help->title));
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle(help->title));
  ASSERT_TRUE(KeyTo("F6", InPage, "F6 into the dubbing page", 3));
  ASSERT_TRUE(KeyTo("Tab", "btn_select_file"));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(videos[0]));
  ASSERT_TRUE(WaitForControl(
      "the return button", kMain, "btn_return1", [](const UiControl& c) { return c.Visible(); },
      60s));
  ASSERT_TRUE(KeyTo("Tab", "btn_return1"));
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("back on 任务列表", kMain, "lbl_title",
                             [](const UiControl& c) { return c.text == "任务列表"; }));
  ASSERT_TRUE(KeysOn("after ‹ 返回: the page shown", "opt_all_type"));
  Shot("the keys on the page 返回 led back to");
}

// A picture added on 图片文字识别 with the keys alone: while it is read the keys stay in the
// page (the header's 登录 / 注册 would take the next Return to the login window), then they are
// on 换一张图片.
TEST_F(KeyboardFlow, APictureAddedByKeysLeavesThemOnThePage) {
  const fs::path picture = Media() / "键盘 图片.png";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=white:s=400x120", "-vf",
                         "drawtext=fontfile=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc:"
                         "text='Keys':fontsize=48:fontcolor=black:x=20:y=30",
                         "-frames:v", "1", picture.string()}));
  ASSERT_TRUE(StartOnToolBoxPage("图片文字识别"));
  ASSERT_TRUE(KeyTo("Tab", "btn_select_file"));
  x.Key("Return");
  ASSERT_TRUE(AnswerFileDialog(picture));
  ASSERT_TRUE(WaitForControl(
      "the words recognised", kMain, "richedit_src_text",
      [](const UiControl& c) { return c.text.find("Keys") != std::string::npos; }, 120s));
  ASSERT_TRUE(KeysOn("after the picture: 换一张图片", "btn_select_file_1"));
  EXPECT_TRUE(Focus()->Framed());
}

// 导入文本 from the keys alone, for a file too large (its tip answered with Return), a text file
// and a document read by a job: after each the keys are back on the button, framed, where the
// next Return would import again.
TEST_F(KeyboardFlow, AnImportByKeysLeavesThemOnItsButton) {
  const fs::path text = Media() / "导入 文本.txt";
  const fs::path document = Media() / "导入 文档.docx";
  const fs::path large = Media() / "导入 太大.txt";
  for (const fs::path& file : {text, document, large}) {
    std::ofstream out(file, std::ios::binary);
    out << (file == text       ? std::string("导入的一段文字。")
            : file == document ? std::string("PK\x03\x04 not much of a document")
                               : std::string(1100000, 'a'));
  }
  ASSERT_TRUE(StartOnTheSpeechPage());
  // Back to the editor, and out of it with ctrl+Tab, as Tab in it types a tab.
  ASSERT_TRUE(KeyTo("shift+Tab", "richedit_text"));
  x.Key("ctrl+Tab");
  for (const fs::path& file : {large, text, document}) {
    SCOPED_TRACE(file.filename().string());
    ASSERT_TRUE(KeysOn("on 导入文本", "btn_import_doc"));
    x.Key("Return");
    ASSERT_TRUE(AnswerFileDialog(file));
    if (file == large) {
      const auto tip = WaitForWindow("the size tip has the keys", [](const UiWindow& w) {
        return w.active && !w.WithText("上传的文档大小不能超过1M").empty();
      });
      ASSERT_TRUE(tip);
      x.Key("Return");
      ASSERT_TRUE(WaitForNoTitle(tip->title));
    }
    if (file == text) {
      ASSERT_TRUE(WaitForControl("the text imported", kMain, "richedit_text",
                                 [](const UiControl& c) { return c.text == "导入的一段文字。"; }));
    }
    // The document is read by a job behind a busy notice; the window is usable once it ends.
    ASSERT_TRUE(WaitForWindow(
        "the main window usable again",
        [](const UiWindow& w) { return w.title == kMain && w.enabled && w.active; }, 60s));
    ASSERT_TRUE(KeysOn("after the import: 导入文本", "btn_import_doc"));
    EXPECT_TRUE(Focus()->Framed()) << Shot("the keys after the import");
  }
}

// 文字翻译's source language from the keys: the rows walked in the open list are only looked at,
// Escape leaves 简体中文; Tab chooses the row the keys are on and goes on to the next control.
TEST_F(KeyboardFlow, ALookDownTheLanguageListIsNoChoice) {
  ASSERT_TRUE(StartOnToolBoxPage("文字翻译"));
  ASSERT_TRUE(KeyTo("Tab", "combo_src_lan"));
  const auto language = [&](const std::string& step, const std::string& shown) {
    return WaitForControl(step, kMain, "combo_src_lan",
                          [&](const UiControl& c) { return c.text == shown; })
        .has_value();
  };
  ASSERT_TRUE(language("简体中文 at the start", "简体中文"));
  x.Key("space");
  ASSERT_TRUE(WaitForWindow("the list opens", LanguageList, 10s));
  x.Key("Down");
  x.Key("Down");
  x.Key("Escape");
  ASSERT_TRUE(PollUntil([&] { return ListGone(); }, 10s)) << Shot("the list stays open");
  ASSERT_TRUE(KeysOn("Escape: the keys back on the list", "combo_src_lan"));
  EXPECT_TRUE(language("Escape keeps 简体中文", "简体中文")) << Shot("after Escape");

  x.Key("space");
  ASSERT_TRUE(WaitForWindow("the list opens again", LanguageList, 10s));
  x.Key("Down");
  x.Key("Tab");
  ASSERT_TRUE(PollUntil([&] { return ListGone(); }, 10s)) << Shot("the list stays open");
  EXPECT_TRUE(language("Tab chooses the row under the keys", "英文")) << Shot("after Tab");
  const auto focus = Focus();
  ASSERT_TRUE(focus);
  EXPECT_NE(focus->name, "combo_src_lan") << "Tab goes on";
  EXPECT_TRUE(focus->Framed());
}

}  // namespace
}  // namespace journey
