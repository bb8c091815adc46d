// Every dialog the speech page opens, opened and left by real keys alone: each opens with the
// keys on one of its controls, framed (or a field showing its caret), while the button that
// opened it shows no frame; each gives the keys back to that button. A voice's sample is heard
// from the voice picker by the keys and the voice chosen.
#include "journey/JourneyFixture.h"
#include "support/BusyCores.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace journey {
namespace {

constexpr char kVoices[] = "选择主播";
constexpr char kSettings[] = "aAboutWnd";

class KeyboardDialogs : public Journey {
 protected:
  // The control that has the keys in the window of that title, if it shows them: a frame
  // around it, or a text field (its caret).
  static const UiControl* ShownFocus(const UiWindow& w) {
    const UiControl* c = w.Focused();
    if (!c) return nullptr;
    const bool field =
        c->cls == "EditUI" || c->cls == "RichEditUI" || c->cls == "TextToAudioEditUI";
    return c->Framed() || field ? c : nullptr;
  }
  // Presses Tab until the control of that name has the keys, shown; after each press waits,
  // as a person watches the frame go, for the keys to move.
  bool TabTo(const std::string& name, const std::string& title = kMain) {
    return KeyUntil(
        "Tab to " + name, "Tab",
        [&](const UiControl& c, const std::string&) {
          if (c.name != name) return false;
          const bool field =
              c.cls == "EditUI" || c.cls == "RichEditUI" || c.cls == "TextToAudioEditUI";
          return c.Framed() || field;
        },
        title, 40);
  }
  // The keys at a fast typist's pace, as `xdotool key --delay 10` sends them: the pace is
  // what is tested, not a wait for the client.
  void Quickly(const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(10ms);
      x.Key(keys[i]);
    }
  }
  // Waits for the dialog to have the keys on a control it shows as having them, while the
  // main window shows no frame at all; the text on that control.
  std::optional<std::string> OpenedWithKeys(const std::string& title) {
    std::string on;
    const auto window = WaitForWindow(
        title + " opens with the keys on a framed control",
        [&](const UiWindow& w) {
          if (w.title != title || !w.active) return false;
          const UiControl* c = ShownFocus(w);
          if (!c) return false;
          on = w.TextOn(*c) + " (" + c->name + ")";
          return true;
        },
        60s);
    if (!window) return std::nullopt;
    for (const UiWindow& w : Windows()) {
      if (w.title != kMain) continue;
      for (const UiControl& c : w.controls) {
        if (c.Framed()) {
          FailStep("one frame on the screen", "the main window's " + c.name + " keeps its frame");
          return std::nullopt;
        }
      }
    }
    return on;
  }
  // Escape leaves the dialog; the keys are back on `back` (its opener, framed, or the editor
  // an insertion tool hands them to).
  bool LeftWithEscape(const std::string& title, const std::string& back) {
    x.Key("Escape");
    if (!WaitForNoTitle(title)) return false;
    return WaitForControl("the keys back on " + back, kMain, back,
                          [](const UiControl& c) {
                            return c.Focused() && (c.Framed() || c.name == "richedit_text");
                          })
        .has_value();
  }
};

TEST_F(KeyboardDialogs, EachDialogOpensWithTheKeysOnAFramedControlAndAVoiceIsHeardByKeys) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  // A text with a character read two ways, for 多音字, and a number, for 数字读法.
  ASSERT_TRUE(TabTo("richedit_text"));
  ASSERT_TRUE(x.Paste("音乐让人快乐。123"));
  ASSERT_TRUE(WaitForControl("the pasted text", kMain, "richedit_text", [](const UiControl& c) {
    return c.text.find("快乐") != std::string::npos;
  }));
  x.Key("ctrl+Tab");

  // The editor's insertion tools give the keys back to the text, the others to their button.
  // A picker with nothing used yet opens on an item of its first group with items: a tile or
  // a template's card, taller than a group's row.
  struct Dialog {
    const char* opener;
    const char* title;
    const char* back;
    bool onItem = false;
  };
  const Dialog dialogs[] = {
      {"btn_muti_pinyin", "ShowPolyphonicWnd", "richedit_text"},
      {"btn_insert_pause", "插入停顿", "richedit_text"},
      {"btn_read_number", "数字读法", "richedit_text"},
      {"btn_insert_audio", "选择音效", "richedit_text", true},
      {"btn_sel_anchor", kVoices, "btn_sel_anchor", true},
      {"btn_sel_text_template", "选择模板", "btn_sel_text_template", true},
      {"btn_sel_bgm", "选择背景音乐", "btn_sel_bgm"},
      {"btn_user_login", "用户登录", "btn_user_login"},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.title);
    if (std::string(d.title) == "数字读法") {
      // The number selected from the end of the text, where the keys came back to.
      ASSERT_TRUE(WaitForControl("the keys in the text", kMain, "richedit_text", HasFocus));
      x.Key("ctrl+End");
      for (int i = 0; i < 3; ++i) x.Key("shift+Left");
    }
    ASSERT_TRUE(TabTo(d.opener));
    x.Key("Return");
    const std::optional<std::string> on = OpenedWithKeys(d.title);
    ASSERT_TRUE(on);
    Shot(std::string(d.title) + " opened on " + *on);
    std::printf("%s opens with the keys on %s\n", d.title, on->c_str());
    if (d.onItem) {
      std::string text;
      const std::optional<UiControl> item = KeysIn(d.title, &text);
      ASSERT_TRUE(item);
      EXPECT_GE(item->box.h, 100) << d.title << " opens on " << text << " (" << item->cls << ")";
    }
    // Tab stays inside the dialog, framed.
    x.Key("Tab");
    ASSERT_TRUE(WaitForWindow(std::string("Tab inside ") + d.title, [&](const UiWindow& w) {
      return w.title == d.title && w.active && ShownFocus(w) != nullptr;
    }));
    ASSERT_TRUE(LeftWithEscape(d.title, d.back));
  }

  // 关闭提醒 from the window's own ✕, reached by Tab; Escape keeps the program running.
  ASSERT_TRUE(TabTo("btn_close"));
  x.Key("Return");
  const std::optional<std::string> prompt = OpenedWithKeys("关闭提醒");
  ASSERT_TRUE(prompt);
  std::printf("关闭提醒 opens with the keys on %s\n", prompt->c_str());
  ASSERT_TRUE(LeftWithEscape("关闭提醒", "btn_close"));
  ASSERT_TRUE(ClientRunning());

  // A voice heard before it is chosen: the picker opens on a voice of its first group (the
  // recently used one is empty yet), Right goes to the next, P plays the focused one.
  ASSERT_TRUE(TabTo("btn_sel_anchor"));
  const auto before = WaitForVoice(kMain);
  ASSERT_TRUE(before);
  x.Key("Return");
  ASSERT_TRUE(OpenedWithKeys(kVoices));
  ASSERT_TRUE(WaitForWindow("the keys on a voice", [](const UiWindow& w) {
    const UiControl* c = w.title == kVoices ? ShownFocus(w) : nullptr;
    return c && c->box.w >= 240;
  }));
  x.Key("Right");
  Shot("a voice focused in the picker");
  x.Key("p");
  ASSERT_TRUE(WaitForWindow(
      "the focused voice's sample plays",
      [](const UiWindow& w) {
        if (w.title != kVoices) return false;
        const UiControl* focus = w.Focused();
        if (!focus) return false;
        // The sample button inside the focused tile shows it playing.
        return std::any_of(w.controls.begin(), w.controls.end(), [&](const UiControl& c) {
          return c.name == "opt_play" && c.Selected() && focus->box.Contains(c.box);
        });
      },
      60s));
  Shot("the focused voice's sample playing");
  ASSERT_TRUE(ClientRunning());
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle(kVoices));
  ASSERT_TRUE(WaitForControl("another voice chosen", kMain, "btn_sel_anchor",
                             [&](const UiControl& c) { return c.text != before->text; }));
  ASSERT_TRUE(WaitForControl("the keys back on the voice button", kMain, "btn_sel_anchor",
                             [](const UiControl& c) { return c.Focused() && c.Framed(); }));
}

// A key pressed right after the one that opens a dialog, quicker than the window manager shows
// and focuses the dialog, is the dialog's: Escape closes the voice picker again, Right and
// Return there choose the next voice, a letter lands in 问题反馈's field.
TEST_F(KeyboardDialogs, KeysTypedAheadReachTheDialogTheFirstKeyOpens) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));

  ASSERT_TRUE(TabTo("btn_sel_anchor"));
  const auto before = WaitForVoice(kMain);
  ASSERT_TRUE(before);
  Quickly({"Return", "Escape"});
  ASSERT_TRUE(WaitForNoTitle(kVoices)) << "Escape closes the picker";
  // A picker that took no Escape stays in front: the main window would not have the keys.
  ASSERT_TRUE(WaitForWindow("the main window has the keys again",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(WaitForControl("the keys back on the voice button", kMain, "btn_sel_anchor",
                             [](const UiControl& c) { return c.Focused() && c.Framed(); }));
  EXPECT_EQ(WaitForVoice(kMain)->text, before->text);

  // The picker opens on a voice of its first group: Right is the next one, Return picks it.
  Quickly({"Return", "Right", "Return"});
  ASSERT_TRUE(WaitForControl("another voice chosen", kMain, "btn_sel_anchor",
                             [&](const UiControl& c) { return c.text != before->text; }));
  ASSERT_TRUE(WaitForNoTitle(kVoices));

  ASSERT_TRUE(TabTo("btn_feedback"));
  Quickly({"Return", "q"});
  ASSERT_TRUE(WaitForControl("the letter in the description", "问题反馈", "richedit_content",
                             [](const UiControl& c) { return c.text == "q" && c.Focused(); }));
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("问题反馈"));
}

// The keys typed through the 设置 menu at a typist's pace on a busy machine: Return opens the
// menu, Return chooses 设置中心 (the menu goes, and the window comes only once the choice has
// been handled), the three Tabs are 设置中心's. None of them moves the frame in the main window
// behind it, every time.
TEST_F(KeyboardDialogs, KeysTypedAheadThroughTheSettingsMenuReachSettingsCentre) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(TabTo("btn_setting"));

  // Where three Tabs lead in 设置中心, watched key by key.
  x.Key("Return");
  ASSERT_TRUE(WaitForWindow("the 设置 menu on its first item", [](const UiWindow& w) {
    return w.title == "菜单" && w.Focused() != nullptr;
  }));
  x.Key("Return");
  ASSERT_TRUE(OpenedWithKeys(kSettings));
  std::optional<UiControl> third;
  for (int i = 0; i < 3; ++i) {
    third = PressAndWatch("Tab", kSettings);
    ASSERT_TRUE(third) << "Tab " << i + 1 << " in 设置中心";
  }
  std::printf("three Tabs in 设置中心 lead to %s\n", third->name.c_str());
  ASSERT_TRUE(LeftWithEscape(kSettings, "btn_setting"));

  const testing_support::BusyCores busy;
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other time the client is held back while the keys are typed, as a machine far
    // busier than this one holds it: they all come to it at once when it goes on.
    const bool heldBack = round % 2 == 1;
    if (heldBack) {
      ASSERT_TRUE(HoldClient(true));
    }
    Quickly({"Return", "Return", "Tab", "Tab", "Tab"});
    if (heldBack) {
      ASSERT_TRUE(HoldClient(false));
    }
    const auto reached = WaitForWindow(
        "设置中心 has the keys on its third stop",
        [&](const UiWindow& w) {
          const UiControl* c = w.title == kSettings && w.active ? w.Focused() : nullptr;
          return c && c->name == third->name && c->box.x == third->box.x &&
                 c->box.y == third->box.y;
        },
        60s);
    const auto name = [](const std::optional<UiControl>& c) {
      return c ? c->name : std::string("nothing");
    };
    const std::optional<UiControl> behind = KeysIn(kMain);
    ASSERT_TRUE(reached) << "设置中心's keys on " << name(KeysIn(kSettings))
                         << ", the main window's on " << name(behind);
    ASSERT_TRUE(behind && behind->name == "btn_setting")
        << Shot("the main window's frame behind 设置中心") << ": the main window's keys on "
        << name(behind);
    if (round == 10) Shot("设置中心 on its third stop, the keys typed ahead");
    ASSERT_TRUE(LeftWithEscape(kSettings, "btn_setting"));
    ASSERT_TRUE(WaitForWindow("the main window has the keys again",
                              [](const UiWindow& w) { return w.title == kMain && w.active; }));
  }
}

// 插入音效 and 插入停顿 by keys typed ahead at a typist's pace on a busy machine, ten rounds
// each without a pause: each round opens the picker, chooses, and comes back to the button
// through the editor (ctrl+Tab leaves it, the Tabs walk the tool bar). Every round puts one tag
// at the caret, and no Return or Tab of a later round lands in the text.
TEST_F(KeyboardDialogs, InsertionsTypedAheadPutOneTagEachAndNothingElse) {
  ASSERT_TRUE(x.StartWindowManager(Home().string())) << "openbox";
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(WaitForWindow("the main window has the keys",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(TabTo("richedit_text"));
  const std::string start = "开始。";
  ASSERT_TRUE(x.Paste(start));
  ASSERT_TRUE(WaitForControl("the pasted text", kMain, "richedit_text",
                             [&](const UiControl& c) { return c.text == start; }));
  // Tab in the editor is a tab character: ctrl+Tab leaves it.
  x.Key("ctrl+Tab");
  const struct {
    const char* opener;
    const char* title;
    std::vector<std::string> round;
    const char* tag;
  } tools[] = {
      // In the tool bar's order: Tab from one opener to the next never passes the editor.
      {"btn_insert_pause",
       "插入停顿",
       {"Return", "Down", "Return", "ctrl+Tab", "Tab", "Tab"},
       "[break="},
      {"btn_insert_audio",
       "选择音效",
       {"Return", "Return", "ctrl+Tab", "Tab", "Tab", "Tab", "Tab"},
       "[audio="},
  };
  // The tags a text holds after what it held before.
  const auto tagsAfter = [](const std::string& text, const std::string& before, const char* tag) {
    size_t tags = 0;
    if (text.compare(0, before.size(), before) != 0) return tags;
    for (size_t at = text.find(tag, before.size()); at != std::string::npos;
         at = text.find(tag, at + 1)) {
      ++tags;
    }
    return tags;
  };
  std::string text = start;
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.title);
    ASSERT_TRUE(TabTo(tool.opener));
    // Once by the keys, watched: the picker has what it lists before the rounds go blind.
    x.Key("Return");
    ASSERT_TRUE(OpenedWithKeys(tool.title));
    ASSERT_TRUE(LeftWithEscape(tool.title, "richedit_text"));
    x.Key("ctrl+Tab");
    ASSERT_TRUE(TabTo(tool.opener));
    const testing_support::BusyCores busy;
    for (int round = 0; round < 10; ++round) Quickly(tool.round);
    const auto all = WaitForControl(
        "ten tags in the text", kMain, "richedit_text",
        [&](const UiControl& c) { return tagsAfter(c.text, text, tool.tag) >= 10; }, 120s);
    ASSERT_TRUE(all) << Shot(std::string("tags missing typing ahead through ") + tool.title);
    ASSERT_TRUE(WaitForControl(
        "the keys back on " + std::string(tool.opener), kMain, tool.opener,
        [](const UiControl& c) { return c.Focused() && c.Framed(); }, 60s))
        << Shot(std::string("the keys lost typing ahead through ") + tool.title);
    ASSERT_TRUE(WaitForNoTitle(tool.title));
    const auto editor = WaitForControl("the editor's text", kMain, "richedit_text",
                                       [](const UiControl&) { return true; });
    ASSERT_TRUE(editor);
    const std::string added = editor->text.substr(std::min(text.size(), editor->text.size()));
    EXPECT_EQ(tagsAfter(editor->text, text, tool.tag), 10u) << added;
    EXPECT_EQ(added.find_first_of("\t\n\r"), std::string::npos)
        << Shot(std::string("keys typed ahead in the text through ") + tool.title) << added;
    text = editor->text;
  }
}

}  // namespace
}  // namespace journey
