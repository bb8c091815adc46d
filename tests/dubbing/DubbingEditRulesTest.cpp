/*
 * Feeds a table of typed texts to ApplyDubbingEdit and checks, row by row, the value to apply and
 * any text and caret put back.
 */
#include "dubbing/DubbingEditRules.h"

#include <gtest/gtest.h>

namespace {

TEST(DubbingEditRulesTest, Table) {
  struct Case {
    DubbingEdit edit;
    const wchar_t* text;
    // Decides what empty text means: for kMusicVolume it gives 100 with the text left empty while
    // false, but 0 with "0" written back when true.
    bool focusLost;
    // When false, the row's value is not compared.
    bool apply;
    int value;
    const wchar_t* rewritten;  // null: the text stays
    // Compared only in rows with a rewritten text, where it equals that text's length: "250"
    // becomes "200" with the caret at 3.
    int caret;
  } cases[] = {
      {DubbingEdit::kMusicVolume, L"", false, true, 100, nullptr, 0},
      {DubbingEdit::kMusicVolume, L"", true, true, 0, L"0", 1},
      {DubbingEdit::kVideoVolume, L"250", false, true, 200, L"200", 3},
      {DubbingEdit::kVideoVolume, L"150", false, true, 150, nullptr, 0},
      {DubbingEdit::kClipVolume, L"-3", false, true, 0, L"0", 1},
      {DubbingEdit::kClipVolume, L"abc", true, true, 0, L"0", 1},
      {DubbingEdit::kFontSize, L"0", false, true, 1, L"1", 1},
      {DubbingEdit::kFontSize, L"", false, true, 1, nullptr, 0},
      {DubbingEdit::kFontSize, L"999", false, true, 200, L"200", 3},
      {DubbingEdit::kTransparency, L"0", false, true, 0, L"0", 1},
      {DubbingEdit::kTransparency, L"101", false, true, 100, L"100", 3},
      {DubbingEdit::kTransparency, L"40", false, true, 40, nullptr, 0},
      {DubbingEdit::kMusicDelay, L"", false, false, 0, nullptr, 0},
      {DubbingEdit::kMusicDelay, L"007", false, true, 7, L"7", 1},
      {DubbingEdit::kMusicDelay, L"abc", false, true, 0, L"0", 1},
      {DubbingEdit::kMusicDelay, L"-5", false, true, 0, L"0", 1},
      {DubbingEdit::kMusicDelay, L"12", false, true, 12, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.edit));
    // Narrows character by character, which suffices because the table's texts are ASCII.
    SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
    const DubbingEditOutcome out = ApplyDubbingEdit(c.edit, c.text, c.focusLost);
    EXPECT_EQ(out.apply, c.apply);
    if (c.apply) {
      EXPECT_EQ(out.value, c.value);
    }
    // A rewrite may repeat the same text, as kTransparency "0" does.
    EXPECT_EQ(out.rewrite, c.rewritten != nullptr);
    if (c.rewritten) {
      EXPECT_EQ(out.text, c.rewritten);
      EXPECT_EQ(out.caret, c.caret);
    }
  }
}

}  // namespace
