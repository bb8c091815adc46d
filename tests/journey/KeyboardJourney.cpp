// The speech page and its dialogs with the keyboard only, as a person who prefers keys uses
// them: undo and redo in the editor, Tab between the voice settings, Escape out of a picker, a
// voice picked with the keys. On a bare screen: nothing but the client hands the keyboard back
// when a dialog goes.
#include "journey/JourneyFixture.h"

#include <algorithm>

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";
constexpr char kTyped[] = "Title: ";
constexpr char kPasted[] = "今天天气很好。";

class Keyboard : public Journey {};

TEST_F(Keyboard, UndoRedoTabAndEscapeOnTheSpeechPage) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  const auto editorShows = [&](const std::string& step, const std::string& text) {
    return WaitForControl(step, kMain, "richedit_text",
                          [&](const UiControl& c) { return c.text == text; })
        .has_value();
  };

  // Typing and a paste are two steps: ctrl+z takes back only the paste; both redo keys work.
  ASSERT_TRUE(ClickToType(kMain, "richedit_text"));
  x.Type(kTyped);
  ASSERT_TRUE(x.Paste(kPasted));
  const std::string whole = std::string(kTyped) + kPasted;
  ASSERT_TRUE(editorShows("the typing and the paste", whole));
  x.Key("ctrl+z");
  ASSERT_TRUE(editorShows("ctrl+z takes back the paste only", kTyped));
  x.Key("ctrl+y");
  ASSERT_TRUE(editorShows("ctrl+y puts it in again", whole));
  x.Key("ctrl+z");
  ASSERT_TRUE(editorShows("ctrl+z takes it back again", kTyped));
  x.Key("ctrl+shift+z");
  ASSERT_TRUE(editorShows("ctrl+shift+z redoes too", whole));
  // Tab in the editor is a character of the text (the probe shows it as a blank) and the
  // editor keeps the keys.
  x.Key("Tab");
  ASSERT_TRUE(editorShows("Tab types a tab in the editor", whole + " "));
  ASSERT_TRUE(WaitForControl("the editor keeps the focus", kMain, "richedit_text", HasFocus));
  // ctrl+Tab leaves the editor that takes Tab, for the button after it.
  x.Key("ctrl+Tab");
  ASSERT_TRUE(
      WaitForControl("ctrl+Tab moves out of the editor", kMain, "btn_import_doc", HasFocus));

  // The file dialog opened from the keyboard and left with Escape: the main window has the keys
  // again, on the button that opened it, and what is typed next reaches the editor.
  x.Key("space");
  ASSERT_TRUE(WaitForWindow("the file dialog has the keys",
                            [](const UiWindow& w) { return w.cls == "QFileDialog" && w.active; }));
  x.Key("Escape");
  ASSERT_TRUE(WaitForWindow("the main window has the keys again",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(WaitForControl("the focus back on 导入文本", kMain, "btn_import_doc", HasFocus));
  x.Key("shift+Tab");
  ASSERT_TRUE(WaitForControl("shift+Tab back into the editor", kMain, "richedit_text", HasFocus));
  x.Type("ok");
  ASSERT_TRUE(editorShows("typing goes on in the editor", whole + " ok"));

  // After 多音字 and 确认 the editor has the keys without a click: typing and ctrl+z work.
  ASSERT_TRUE(ClickControl(kMain, "btn_muti_pinyin"));
  ASSERT_TRUE(WaitForTitle("ShowPolyphonicWnd"));
  ASSERT_TRUE(ClickControl("ShowPolyphonicWnd", "btn_ok"));
  ASSERT_TRUE(WaitForNoTitle("ShowPolyphonicWnd"));
  const auto endsWith = [](const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  };
  // The editor takes the keys back by itself, a moment after the window closed (a person sees
  // the caret come back): wait for that, never for a click.
  ASSERT_TRUE(WaitForWindow("the main window has the keys after the readings",
                            [](const UiWindow& w) { return w.title == kMain && w.active; }));
  ASSERT_TRUE(WaitForControl("the editor has the keys after the readings", kMain,
                             "richedit_text", HasFocus));
  x.Type("Z");
  ASSERT_TRUE(WaitForControl("typing after the readings", kMain, "richedit_text",
                             [&](const UiControl& c) { return endsWith(c.text, "okZ"); }));
  x.Key("ctrl+z");
  ASSERT_TRUE(WaitForControl("ctrl+z after the readings", kMain, "richedit_text",
                             [&](const UiControl& c) { return endsWith(c.text, "ok"); }));

  // Tab and shift+Tab between the voice settings.
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_vol"));
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab from 音量 to 语速", kMain, "edit_anchor_speed", HasFocus));
  x.Key("Tab");
  ASSERT_TRUE(WaitForControl("Tab on to 语调", kMain, "edit_anchor_intonation", HasFocus));
  x.Key("shift+Tab");
  ASSERT_TRUE(WaitForControl("shift+Tab back to 语速", kMain, "edit_anchor_speed", HasFocus));

  // Escape leaves the voice picker as its close button does; the voice stays.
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

  // A voice picked with the keys alone: Tab reaches the groups, then the cards; an arrow moves
  // to the next card and Return picks it.
  ASSERT_TRUE(WaitForControl("the focus back on the voice button", kMain, "btn_sel_anchor",
                             HasFocus));
  ASSERT_TRUE(PickVoiceWithKeys(kMain, voice->text, true));
}

}  // namespace
}  // namespace journey
