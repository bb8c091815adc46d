// The keys stay where the user left them: a click on the title bar (and a double click), the
// window's own □, – and 还原, a label or blank space takes them from no editor, so what is typed
// next still lands there; 清空 and 导入文本 leave them in the editor, so Return converts nothing;
// after a preview, ended by itself or by a click on 停止试听, they are back in the editor. Each
// case ends by typing and reading the editor's text, under a window manager and on a bare
// screen.
#include "journey/JourneyFixture.h"

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace journey {
namespace {

constexpr char kFeedback[] = "问题反馈";

// Classes that take no keys and draw nothing a click could mean.
bool IsPlainBox(const UiControl& c) {
  static const std::set<std::string> boxes = {"VerticalLayoutUI", "HorizontalLayoutUI", "ControlUI",
                                              "ContainerUI"};
  return boxes.count(c.cls) != 0 && c.text.empty();
}

class KeysStay : public Journey, public ::testing::WithParamInterface<bool> {
 protected:
  bool UnderAWindowManager() const { return GetParam(); }

  bool OnTheSpeechPage() {
    if (UnderAWindowManager() && !x.StartWindowManager(Home().string())) {
      ADD_FAILURE() << "openbox";
      return false;
    }
    return StartClient() && WaitForVoice(kMain).has_value() &&
           WaitForWindow("the main window has the keys", [](const UiWindow& w) {
             return w.title == kMain && w.active;
           }).has_value();
  }

  std::optional<UiWindow> Shown(const std::string& title) {
    for (const UiWindow& w : Windows()) {
      if (w.title == title) return w;
    }
    return std::nullopt;
  }

  // Types the letters and waits until the field shows all typed into it so far: what a click
  // before took away would be missing.
  bool Typed(const std::string& step, const std::string& title, const std::string& field,
             const std::string& letters) {
    x.Type(letters);
    _typed[title + field] += letters;
    const std::string& all = _typed[title + field];
    return WaitForControl(step, title, field,
                          [&](const UiControl& c) {
                            return c.text.size() >= all.size() &&
                                   c.text.compare(c.text.size() - all.size(), all.size(), all) == 0;
                          })
        .has_value();
  }
  void Forget(const std::string& title, const std::string& field) { _typed.erase(title + field); }

  // A spot of the title bar with no control a click would reach.
  static std::pair<int, int> TitleSpot(const Box& b) { return {b.x + b.w / 2 + 40, b.y + 10}; }

  // A spot below the title bar, in the window's right half, where only a plain box lies (blank
  // space).
  static std::optional<std::pair<int, int>> BlankSpot(const UiWindow& w, int caption) {
    for (int y = w.box.y + caption + 8; y < w.box.y + w.box.h - 8; y += 12) {
      for (int x = w.box.x + w.box.w / 2; x < w.box.x + w.box.w - 8; x += 12) {
        const UiControl* top = nullptr;
        for (const UiControl& c : w.controls) {
          if (c.Visible() && x >= c.box.x && x < c.box.x + c.box.w && y >= c.box.y &&
              y < c.box.y + c.box.h) {
            top = &c;
          }
        }
        // Clear of every edge by a few pixels, so that no neighbour takes the click.
        if (top && IsPlainBox(*top) && x > top->box.x + 4 && x < top->box.x + top->box.w - 4 &&
            y > top->box.y + 4 && y < top->box.y + top->box.h - 4) {
          return std::make_pair(x, y);
        }
      }
    }
    return std::nullopt;
  }

  bool Maximised() {
    const auto main = Shown(kMain);
    return main && main->Find("btn_restore") && main->box.w >= x.Width() - 2;
  }

 private:
  std::map<std::string, std::string> _typed;
};

INSTANTIATE_TEST_SUITE_P(, KeysStay, ::testing::Values(true, false), [](const auto& info) {
  return info.param ? "UnderAWindowManager" : "OnABareScreen";
});

// The title bar, its buttons, a label and blank space: typing goes on in the editor after each.
TEST_P(KeysStay, TheTitleBarItsButtonsALabelAndBlankSpaceLeaveTheKeysInTheEditor) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(ClickToType(kMain, "richedit_text"));
  ASSERT_TRUE(Typed("typing", kMain, "richedit_text", "4"));
  auto main = Shown(kMain);
  ASSERT_TRUE(main);
  auto [tx, ty] = TitleSpot(main->box);
  x.Click(tx, ty);
  ASSERT_TRUE(Typed("typing after a click on the title bar", kMain, "richedit_text", "56"))
      << Shot("typing lost after a click on the title bar");

  x.DoubleClick(tx, ty);
  ASSERT_TRUE(WaitForWindow("the double click maximises",
                            [&](const UiWindow& w) { return w.title == kMain && Maximised(); }));
  ASSERT_TRUE(Typed("typing after a double click on the title bar", kMain, "richedit_text", "7"));
  main = Shown(kMain);
  std::tie(tx, ty) = TitleSpot(main->box);
  x.DoubleClick(tx, ty);
  ASSERT_TRUE(WaitForWindow("the double click restores",
                            [&](const UiWindow& w) { return w.title == kMain && !Maximised(); }));
  ASSERT_TRUE(Typed("typing after the second double click", kMain, "richedit_text", "8"));

  // □: the letters land and the space does not restore the window.
  ASSERT_TRUE(ClickControl(kMain, "btn_max"));
  ASSERT_TRUE(WaitForWindow("□ maximises",
                            [&](const UiWindow& w) { return w.title == kMain && Maximised(); }));
  ASSERT_TRUE(Typed("\"a b\" after □", kMain, "richedit_text", "a b"))
      << Shot("typing lost after □");
  EXPECT_TRUE(Maximised()) << Shot("the space restored the window");
  ASSERT_TRUE(ClickControl(kMain, "btn_restore"));
  ASSERT_TRUE(WaitForWindow("还原 restores",
                            [&](const UiWindow& w) { return w.title == kMain && !Maximised(); }));
  ASSERT_TRUE(Typed("typing after 还原", kMain, "richedit_text", "c d"));
  EXPECT_FALSE(Maximised()) << Shot("the space maximised the window");

  // –, and back from the task bar: a space after it does not minimise again.
  if (UnderAWindowManager()) {
    main = Shown(kMain);
    ASSERT_TRUE(ClickControl(kMain, "btn_min"));
    ASSERT_TRUE(PollUntil([&] { return !x.ShownRect(main->xid); }, 30s))
        << Shot("– did not minimise");
    ASSERT_TRUE(x.ActivateFromTaskBar(main->xid));
    ASSERT_TRUE(WaitForWindow("back from the task bar with the keys",
                              [](const UiWindow& w) { return w.title == kMain && w.active; }));
    ASSERT_TRUE(Typed("typing after – and a restore", kMain, "richedit_text", "e f"))
        << Shot("typing lost after – and a restore");
    EXPECT_TRUE(Shown(kMain)) << "the space minimised the window again";
  }

  // A label (the counter under the text) and blank space beside it.
  ASSERT_TRUE(ClickControl(kMain, "lbl_text_len"));
  ASSERT_TRUE(Typed("typing after a click on a label", kMain, "richedit_text", "BC"))
      << Shot("typing lost after a click on a label");
  main = Shown(kMain);
  const auto blank = BlankSpot(*main, 56);
  ASSERT_TRUE(blank) << Shot("no blank space found");
  x.Click(blank->first, blank->second);
  ASSERT_TRUE(Typed("typing after a click on blank space", kMain, "richedit_text", "DE"))
      << Shot("typing lost after a click on blank space");
  Shot("typed after every click");
}

// 问题反馈 has a title bar, its ✕, labels and blank space too.
TEST_P(KeysStay, InTheFeedbackWindowTheTitleBarAndLabelsLeaveTheKeysInItsText) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(ClickControl(kMain, "btn_feedback"));
  ASSERT_TRUE(WaitForWindow("问题反馈 has the keys",
                            [](const UiWindow& w) { return w.title == kFeedback && w.active; }));
  ASSERT_TRUE(ClickToType(kFeedback, "richedit_content"));
  ASSERT_TRUE(Typed("typing", kFeedback, "richedit_content", "4"));
  auto box = Shown(kFeedback);
  ASSERT_TRUE(box);
  const int tx = box->box.x + box->box.w / 2;
  const int ty = box->box.y + 20;
  x.Click(tx, ty);
  ASSERT_TRUE(Typed("typing after a click on the title bar", kFeedback, "richedit_content", "56"))
      << Shot("typing lost after a click on the title bar");
  x.DoubleClick(tx, ty);
  ASSERT_TRUE(Typed("typing after a double click on it", kFeedback, "richedit_content", "7"));
  ASSERT_TRUE(ClickText(kFeedback, "问题描述"));
  ASSERT_TRUE(Typed("typing after a click on a label", kFeedback, "richedit_content", "BC"));
  ASSERT_TRUE(ClickControl(kFeedback, "lbl_text_len"));
  ASSERT_TRUE(Typed("typing after a click on the counter", kFeedback, "richedit_content", "D"));
  box = Shown(kFeedback);
  const auto blank = BlankSpot(*box, 44);
  ASSERT_TRUE(blank);
  x.Click(blank->first, blank->second);
  ASSERT_TRUE(Typed("typing after a click on blank space", kFeedback, "richedit_content", "E"))
      << Shot("typing lost in 问题反馈 after a click on blank space");
  // The same in the contact field.
  ASSERT_TRUE(ClickToType(kFeedback, "edit_contact"));
  ASSERT_TRUE(Typed("typing a contact", kFeedback, "edit_contact", "q"));
  x.Click(tx, ty);
  ASSERT_TRUE(Typed("the contact after a click on the title bar", kFeedback, "edit_contact", "r"));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle(kFeedback));
}

// After a conversion by a click the keys are on 开始转换: 清空 and 导入文本 give them to the
// editor, so Return converts nothing and the letters land in the text. One conversion is made
// for each time it is asked for.
TEST_P(KeysStay, AfterClearingOrImportingReturnConvertsNothing) {
  ASSERT_TRUE(OnTheSpeechPage());
  const fs::path output = DefaultOutputFolder();
  ASSERT_TRUE(PasteIntoEditor(kMain, "今天天气很好。"));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  std::vector<fs::path> made = {WaitForNewFile(output, ".mp3")};
  ASSERT_FALSE(made.back().empty());

  ASSERT_TRUE(ClickControl(kMain, "btn_clear_text"));
  ASSERT_TRUE(WaitForControl("清空 empties the text", kMain, "richedit_text",
                             [](const UiControl& c) { return c.text.empty(); }));
  x.Key("Return");
  Forget(kMain, "richedit_text");
  ASSERT_TRUE(Typed("typing after 清空 and Return", kMain, "richedit_text", "ok"))
      << Shot("typing lost after 清空");
  for (const UiWindow& w : Windows()) {
    EXPECT_TRUE(w.WithText("请输入要转换的文本").empty()) << Shot("Return converted after 清空");
  }

  const fs::path text = Media() / "导入.txt";
  std::ofstream(text) << "导入的文字。";
  ASSERT_TRUE(ClickControl(kMain, "btn_import_doc"));
  ASSERT_TRUE(AnswerFileDialog(text));
  ASSERT_TRUE(WaitForControl("the text imported", kMain, "richedit_text", [](const UiControl& c) {
    return c.text.find("导入的文字") != std::string::npos;
  }));
  ASSERT_TRUE(WaitForWindow("the main window has the keys after the import",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  x.Key("ctrl+End");
  x.Key("Return");
  Forget(kMain, "richedit_text");
  ASSERT_TRUE(Typed("typing after 导入文本 and Return", kMain, "richedit_text", "go"))
      << Shot("typing lost after 导入文本");

  // Asked for once: one more file, and no other made before it.
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  made.push_back(WaitForNewFile(output, ".mp3", made));
  ASSERT_FALSE(made.back().empty());
  EXPECT_EQ(FilesWithExtension(output, ".mp3").size(), 2u) << Shot("a conversion nobody asked for");
}

// 试听一下 to its end: the keys are back in the editor, at its caret; nothing opens.
TEST_P(KeysStay, AfterAPreviewTheKeysAreBackInTheEditor) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(PasteIntoEditor(kMain, "你好。"));
  x.Key("ctrl+End");
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
  ASSERT_TRUE(WaitForControl(
      "the preview plays", kMain, "btn_try_listen",
      [](const UiControl& c) { return c.text == "停止试听"; }, 60s))
      << Shot("no preview");
  Shot("the preview playing, the keys waiting for the editor");
  ASSERT_TRUE(WaitForControl(
      "the preview ends", kMain, "btn_try_listen",
      [](const UiControl& c) { return c.text == "试听一下"; }, 60s));
  Forget(kMain, "richedit_text");
  ASSERT_TRUE(Typed("typing after the preview", kMain, "richedit_text", "ok go"))
      << Shot("typing lost after the preview");
  Shot("typed after the preview");
  for (const UiWindow& w : Windows()) {
    EXPECT_NE(w.cls, "QFileDialog") << Shot("a file dialog opened after the preview");
  }
}

// 停止试听 clicked while the preview plays, and 试听一下 clicked twice in a row (the second
// click while its speech is made): the keys are back in the editor, so a letter lands in the
// text and a space starts no preview again.
TEST_P(KeysStay, AfterAPreviewStoppedByAClickTheKeysAreBackInTheEditor) {
  ASSERT_TRUE(OnTheSpeechPage());
  // Long enough to be still playing when the click comes on a busy machine.
  ASSERT_TRUE(PasteIntoEditor(kMain,
                              "今天天气很好，我们一起去公园散步，然后去湖边看看风景，"
                              "再找一家小店喝杯茶，慢慢地聊聊天。"));
  x.Key("ctrl+End");
  const auto stopped = [&] {
    return WaitForControl(
        "the preview over", kMain, "btn_try_listen",
        [](const UiControl& c) { return c.text == "试听一下"; }, 90s);
  };
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
  ASSERT_TRUE(WaitForControl(
      "the preview plays", kMain, "btn_try_listen",
      [](const UiControl& c) { return c.text == "停止试听"; }, 60s))
      << Shot("no preview");
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen", "停止试听"));
  ASSERT_TRUE(stopped());
  Forget(kMain, "richedit_text");
  ASSERT_TRUE(Typed("typing after 停止试听", kMain, "richedit_text", "Z q"))
      << Shot("typing lost after 停止试听");
  EXPECT_TRUE(stopped()) << Shot("the space started the preview again");

  // Over once the speech has been made and played or stopped: the window takes input again
  // and the editing buttons are back.
  const auto over = [&] {
    const auto main = Shown(kMain);
    const UiControl* listen = main ? main->Find("btn_try_listen") : nullptr;
    const UiControl* pause = main ? main->Find("btn_insert_pause") : nullptr;
    return main && main->enabled && listen && listen->text == "试听一下" && pause &&
           pause->Enabled();
  };
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
  ASSERT_TRUE(ClickControl(kMain, "btn_try_listen"));
  // The speech being made, or played, may be over before it is seen.
  PollUntil([&] { return !over(); }, 20s);
  ASSERT_TRUE(PollUntil(over, 90s)) << Shot("the preview never over");
  ASSERT_TRUE(Typed("typing after two clicks on 试听一下", kMain, "richedit_text", "Y p"))
      << Shot("typing lost after a click while the speech was made");
  EXPECT_TRUE(stopped());
  Shot("typed after 停止试听");
}

}  // namespace
}  // namespace journey
