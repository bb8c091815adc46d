// The speech page and its dialogs with the keyboard only, as a person who prefers keys uses
// them: undo and redo in the editor, Tab between the voice settings, Escape out of a picker, a
// voice picked with the keys. On a bare screen: nothing but the client hands the keyboard back
// when a dialog goes.
#include "journey/JourneyFixture.h"

#include <algorithm>

namespace journey {
namespace {

constexpr char kTyped[] = "Title: ";
constexpr char kPasted[] = "今天天气很好。";

// The speech page with a voice in, its editor holding what the flow needs.
class Keyboard : public Journey {
 protected:
  bool OnTheSpeechPage() { return StartClient() && WaitForVoice(kMain); }

  bool EditorShows(const std::string& step, const std::string& text) {
    return WaitForControl(step, kMain, "richedit_text",
                          [&](const UiControl& c) { return c.text == text; })
        .has_value();
  }

  // The editor with the keys and this text in it, pasted as a person does.
  bool EditorHolds(const std::string& text) {
    return ClickToType(kMain, "richedit_text") && x.Paste(text) &&
           EditorShows("the editor holds the text", text);
  }

  // Waits until the editor's text ends with `tail`.
  bool EditorEndsWith(const std::string& step, const std::string& tail) {
    return WaitForControl(step, kMain, "richedit_text",
                          [&](const UiControl& c) {
                            return c.text.size() >= tail.size() &&
                                   c.text.compare(c.text.size() - tail.size(), tail.size(), tail) ==
                                       0;
                          })
        .has_value();
  }
};

// Typing and a paste are two steps: ctrl+z takes back only the paste; both redo keys work. Tab
// is a character of the text there, and ctrl+Tab the way out of it.
TEST_F(Keyboard, UndoAndRedoInTheEditorTakeTypingAndPasteApart) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(ClickToType(kMain, "richedit_text"));
  x.Type(kTyped);
  ASSERT_TRUE(x.Paste(kPasted));
  const std::string whole = std::string(kTyped) + kPasted;
  ASSERT_TRUE(EditorShows("the typing and the paste", whole));
  x.Key("ctrl+z");
  ASSERT_TRUE(EditorShows("ctrl+z takes back the paste only", kTyped));
  x.Key("ctrl+y");
  ASSERT_TRUE(EditorShows("ctrl+y puts it in again", whole));
  x.Key("ctrl+z");
  ASSERT_TRUE(EditorShows("ctrl+z takes it back again", kTyped));
  x.Key("ctrl+shift+z");
  ASSERT_TRUE(EditorShows("ctrl+shift+z redoes too", whole));
  // Tab in the editor is a character of the text (the probe shows it as a blank) and the
  // editor keeps the keys.
  x.Key("Tab");
  ASSERT_TRUE(EditorShows("Tab types a tab in the editor", whole + " "));
  ASSERT_TRUE(WaitForControl("the editor keeps the focus", kMain, "richedit_text", HasFocus));
  // ctrl+Tab leaves the editor that takes Tab, for the button after it.
  x.Key("ctrl+Tab");
  ASSERT_TRUE(
      WaitForControl("ctrl+Tab moves out of the editor", kMain, "btn_import_doc", HasFocus));
}

// The file dialog opened from the keyboard and left with Escape: the main window has the keys
// again, on the button that opened it, and what is typed next reaches the editor.
TEST_F(Keyboard, TheFileDialogLeftWithEscapeGivesTheKeysBack) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(EditorHolds(kPasted));
  x.Key("ctrl+Tab");
  ASSERT_TRUE(WaitForControl("ctrl+Tab to 导入文本", kMain, "btn_import_doc", HasFocus));
  x.Key("space");
  ASSERT_TRUE(WaitForWindow("the file dialog has the keys",
                            [](const UiWindow& w) { return w.cls == "QFileDialog" && w.active; }));
  x.Key("Escape");
  ASSERT_TRUE(WaitForWindow("the main window has the keys again",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(WaitForControl("the focus back on 导入文本", kMain, "btn_import_doc", HasFocus));
  x.Key("shift+Tab");
  ASSERT_TRUE(WaitForControl("shift+Tab back into the editor", kMain, "richedit_text", HasFocus));
  x.Key("ctrl+End");
  x.Type("ok");
  ASSERT_TRUE(EditorShows("typing goes on in the editor", std::string(kPasted) + "ok"));
}

// After 多音字 and 确认 the editor has the keys without a click: typing and ctrl+z work. 清空
// by a click leaves the keys with the editor too: ctrl+z at once brings the text back.
TEST_F(Keyboard, TheEditorKeepsTheKeysAfterTheReadingsWindowAndAfterClearing) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(EditorHolds(std::string(kTyped) + kPasted + "ok"));
  ASSERT_TRUE(ClickControl(kMain, "btn_muti_pinyin"));
  ASSERT_TRUE(WaitForTitle("ShowPolyphonicWnd"));
  ASSERT_TRUE(ClickControl("ShowPolyphonicWnd", "btn_ok"));
  ASSERT_TRUE(WaitForNoTitle("ShowPolyphonicWnd"));
  // The editor takes the keys back by itself, a moment after the window closed (a person sees
  // the caret come back): wait for that, never for a click.
  ASSERT_TRUE(WaitForWindow("the main window has the keys after the readings",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(WaitForControl("the editor has the keys after the readings", kMain, "richedit_text",
                             HasFocus));
  x.Key("ctrl+End");
  x.Type("Z");
  ASSERT_TRUE(EditorEndsWith("typing after the readings", "okZ"));
  x.Key("ctrl+z");
  ASSERT_TRUE(EditorEndsWith("ctrl+z after the readings", "ok"));

  const auto typed = WaitForControl("the editor's text", kMain, "richedit_text",
                                    [](const UiControl& c) { return !c.text.empty(); });
  ASSERT_TRUE(typed);
  ASSERT_TRUE(ClickControl(kMain, "btn_clear_text"));
  ASSERT_TRUE(EditorShows("清空 empties the editor", ""));
  x.Key("ctrl+z");
  ASSERT_TRUE(EditorShows("ctrl+z right after 清空 brings the text back", typed->text));
}

// A pause tag is passed over as one unit: Left from the end reaches the text before it, and
// shift+Right takes the tag whole.
TEST_F(Keyboard, APauseIsOneStepForTheCaret) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(EditorHolds("甲乙[break=500]丙丁"));
  x.Key("ctrl+End");
  for (int i = 0; i < 4; ++i) x.Key("Left");
  x.Type("X");
  ASSERT_TRUE(EditorShows("Left passes the pause to the text before it", "甲X乙[break=500]丙丁"));
  x.Key("shift+Right");
  x.Key("shift+Right");
  x.Type("Y");
  ASSERT_TRUE(EditorShows("shift+Right took the pause whole", "甲XY丙丁"));
}

// 多音字 from the keys alone: the characters are one Tab stop, the arrows walk them, Return
// opens the readings of the focused one, an arrow and Return choose.
TEST_F(Keyboard, ReadingsAreChosenWithTheKeysAlone) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(EditorHolds("快乐的音乐"));
  x.Key("ctrl+Tab");
  ASSERT_TRUE(WaitForControl("ctrl+Tab to 导入文本", kMain, "btn_import_doc", HasFocus));
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab to 多音字", kMain, "btn_muti_pinyin", HasFocus));
  x.Key("space");
  constexpr char kReadings[] = "ShowPolyphonicWnd";
  ASSERT_TRUE(WaitForWindow("the readings window has the keys",
                            [&](const UiWindow& w) { return w.title == kReadings && w.active; }));
  const auto charactersFocused = [&] {
    for (const UiWindow& w : Windows()) {
      const UiControl* c = w.title == kReadings ? w.Find("text_polyphonic") : nullptr;
      if (c && c->Focused()) return true;
    }
    return false;
  };
  for (int i = 0; i < 4 && !charactersFocused(); ++i) x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab reaches the characters", kReadings, "text_polyphonic", HasFocus));
  x.Key("Right");
  Shot("the second polyphonic character focused");
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("Return opens its readings", kReadings, "hor_polyphonic_tip",
                             [](const UiControl& c) { return c.Visible(); }));
  Shot("the readings of the focused character");
  x.Key("Right");
  x.Key("Return");
  ASSERT_TRUE(WaitForControl("the reading chosen, the keys back on the characters", kReadings,
                             "text_polyphonic", HasFocus));
  x.Key("Tab");
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab on to 确认", kReadings, "btn_ok", HasFocus));
  x.Key("Return");
  ASSERT_TRUE(WaitForNoTitle(kReadings));
  ASSERT_TRUE(EditorShows("the second 乐 read yuè, the first as before", "快乐的音乐[=yuè]"));
}

// Tab and shift+Tab between the voice settings; the number fields take digits only.
TEST_F(Keyboard, TabWalksTheVoiceSettingsAndTheirFieldsTakeDigitsOnly) {
  ASSERT_TRUE(OnTheSpeechPage());
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_vol"));
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab from 音量 to 语速", kMain, "edit_anchor_speed", HasFocus));
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab on to 语调", kMain, "edit_anchor_intonation", HasFocus));
  x.Key("shift+Tab");
  ASSERT_TRUE(WaitForControl("shift+Tab back to 语速", kMain, "edit_anchor_speed", HasFocus));

  // Letters typed into 语速 are refused and leave its value, and "x9" typed into 音量 is 9.
  x.Key("ctrl+a");
  x.Type("abc");
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("letters leave 语速 at 10", kMain, "edit_anchor_speed",
                             [](const UiControl& c) { return c.text == "10"; }));
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_vol"));
  x.Key("ctrl+a");
  x.Type("x9");
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("x9 in 音量 is 9", kMain, "edit_anchor_vol",
                             [](const UiControl& c) { return c.text == "9"; }));
}

// Escape leaves the voice picker as its close button does and the voice stays; a voice is then
// picked with the keys alone: Tab reaches the groups, then the cards; an arrow moves to the
// next card and Return picks it.
TEST_F(Keyboard, TheVoicePickerIsLeftWithEscapeAndAVoicePickedWithTheKeys) {
  ASSERT_TRUE(OnTheSpeechPage());
  const auto voice = WaitForVoice(kMain);
  ASSERT_TRUE(voice);
  ASSERT_TRUE(ClickControl(kMain, "btn_sel_anchor"));
  ASSERT_TRUE(WaitForWindow("the voice picker has the keys",
                            [](const UiWindow& w) { return w.title == "选择主播" && w.active; }));
  // Tab onto the picker shows where the keys go: first its close button, then the list of
  // voice groups (a wide control, not a button).
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("the first Tab puts the focus on the picker's close button",
                             "选择主播", "btn_close", HasFocus));
  x.Key("Tab");
  ASSERT_TRUE(WaitForWindow("the second Tab reaches the voice groups", [](const UiWindow& w) {
    return w.title == "选择主播" &&
           std::any_of(w.controls.begin(), w.controls.end(), [](const UiControl& c) {
             return HasFocus(c) && c.cls != "ButtonUI" && c.box.w >= 100;
           });
  }));
  Shot("the focus frame in the voice picker");
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("选择主播"));
  ASSERT_TRUE(WaitForControl("the voice unchanged", kMain, "btn_sel_anchor",
                             [&](const UiControl& c) { return c.text == voice->text; }));

  ASSERT_TRUE(
      WaitForControl("the focus back on the voice button", kMain, "btn_sel_anchor", HasFocus));
  ASSERT_TRUE(PickVoiceWithKeys(kMain, voice->text, true));
}

}  // namespace
}  // namespace journey
