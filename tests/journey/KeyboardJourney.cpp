// The speech page and its dialogs with the keyboard only, as a person who prefers keys uses
// them: undo and redo in the editor, Tab between the voice settings, Escape out of a picker.
#include "journey/JourneyFixture.h"

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";
constexpr char kTyped[] = "Title: ";
constexpr char kPasted[] = "今天天气很好。";

class Keyboard : public Journey {};

bool HasFocus(const UiControl& c) { return c.flags.find('f') != std::string::npos; }

TEST_F(Keyboard, UndoRedoTabAndEscapeOnTheSpeechPage) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  const auto editorShows = [&](const std::string& step, const std::string& text) {
    return WaitForControl(step, kMain, "richedit_text",
                          [&](const UiControl& c) { return c.text == text; })
        .has_value();
  };

  // Typing and a paste are two steps: ctrl+z takes back only the paste; both redo keys work.
  ASSERT_TRUE(ClickControl(kMain, "richedit_text"));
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

  // Tab and shift+Tab between the voice settings.
  ASSERT_TRUE(ClickControl(kMain, "edit_anchor_vol"));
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
  ASSERT_TRUE(WaitForTitle("选择主播"));
  // Tab onto the picker's buttons shows where the keys go: the focus frame goes to its close
  // button, its only stop while the recent voices are none, and the order goes round to it
  // again rather than out of the picker.
  for (const char* step : {"the first Tab puts the focus on the picker's close button",
                           "the second Tab goes round to it again"}) {
    x.Key("Tab");
    ASSERT_TRUE(WaitForControl(step, "选择主播", "btn_close", HasFocus));
  }
  Shot("the focus frame in the voice picker");
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("选择主播"));
  ASSERT_TRUE(WaitForControl("the voice unchanged", kMain, "btn_sel_anchor",
                             [&](const UiControl& c) { return c.text == voice->text; }));
}

}  // namespace
}  // namespace journey
