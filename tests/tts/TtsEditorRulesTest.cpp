/*
 * Checks the text rules behind a text-to-speech editor: the length counter's markup, corrections
 * to number edits, which part of a text a preview reads, file names made from text, and cutting to
 * a limit. The tests pass literal input to free functions and compare the returned values, with no
 * fixture or state shared between them. Where a table drives a test, the row's text or name is
 * streamed into the failure message, because one assertion serves every row. Markup such as
 * [break=500] takes up positions in the text but is not speech, and several expected values rest
 * on that difference.
 */
#include "tts/TtsEditorRules.h"

#include "platform/Unicode.h"
#include "ui/PageFileRules.h"

#include <gtest/gtest.h>

namespace {

// A length equal to the limit is still allowed: 3000 of 3000 stays blue and 3001 turns red, while
// the limit part keeps its grey. The second pair repeats the edge at 300, so a limit fixed inside
// the function would not pass.
TEST(TtsEditorRules, CounterTurnsRedOnlyAboveTheLimit) {
  EXPECT_EQ(FormatTextLengthCounter(3000, 3000),
            L"{f 0}{c #007aff}3000{/c}{c #b8b8b9} / 3000{/c}{/f}");
  EXPECT_EQ(FormatTextLengthCounter(3001, 3000),
            L"{f 0}{c #ff2e2e}3001{/c}{c #b8b8b9} / 3000{/c}{/f}");
  EXPECT_EQ(FormatTextLengthCounter(300, 300), L"{f 0}{c #007aff}300{/c}{c #b8b8b9} / 300{/c}{/f}");
  EXPECT_EQ(FormatTextLengthCounter(301, 300), L"{f 0}{c #ff2e2e}301{/c}{c #b8b8b9} / 300{/c}{/f}");
}

TEST(TtsEditorRules, ParameterEditsAreCorrectedInPlace) {
  // `shown` and `caret` are compared only when `rewrite` is true, so rows that leave the edit
  // alone just hold an empty text and 0 there. `slider` is compared for every row: an edit emptied
  // while typing keeps its text, yet the slider already stands at 1.
  struct Case {
    const wchar_t* text;
    int maximum;
    bool focusLost;
    bool rewrite;
    const wchar_t* shown;
    int caret;
    int slider;
  };
  // The caret of a rewritten edit lands behind its last digit, 1 for "1" and 2 for "20".
  // "99999999999" does not fit a 32-bit int and must still end at the maximum rather than wrap
  // round to some other number.
  const Case cases[] = {
      {L"", 10, false, false, L"", 0, 1},      // typing: left alone
      {L"", 10, true, true, L"1", 1, 1},       // focus lost: becomes 1
      {L"0", 10, false, true, L"1", 1, 1},     // volume 0 shows 1
      {L"-3", 10, false, true, L"1", 1, 1},    // negative
      {L"abc", 10, true, true, L"1", 1, 1},    // not a number reads 0
      {L"1", 10, false, false, L"", 0, 1},     // lowest allowed
      {L"10", 10, false, false, L"", 0, 10},   // highest allowed
      {L"11", 10, false, true, L"10", 2, 10},  // above the maximum
      {L"25", 20, false, true, L"20", 2, 20},  // speed 25 shows 20, caret at 2
      {L"7x", 10, false, false, L"", 0, 7},    // leading digits count
      {L"99999999999", 20, true, true, L"20", 2, 20},
  };
  for (const Case& c : cases) {
    const ParamEditFix fix = ClampParamEdit(c.text, c.maximum, c.focusLost);
    EXPECT_EQ(fix.rewrite, c.rewrite) << c.text;
    if (c.rewrite) {
      EXPECT_EQ(fix.text, c.shown) << c.text;
      EXPECT_EQ(fix.caret, c.caret) << c.text;
    }
    EXPECT_EQ(fix.slider, c.slider) << c.text;
  }
}

TEST(TtsEditorRules, DelaysAreCappedAtFiveAndNegativesStay) {
  struct Case {
    const wchar_t* text;
    bool rewrite;
    const wchar_t* shown;
  };
  // There is no lower bound here, and an empty delay stays empty where a parameter edit that loses
  // focus becomes 1. A value in range is still rewritten when its spelling differs from the number
  // read: "05" becomes "5" and "x" becomes "0".
  const Case cases[] = {
      {L"9", true, L"5"}, {L"6", true, L"5"}, {L"5", false, L""},  {L"-3", false, L""},
      {L"", false, L""},  {L"x", true, L"0"}, {L"05", true, L"5"},
  };
  for (const Case& c : cases) {
    // Both focus states must give the same result, so leaving the edit never changes a delay that
    // typing left alone.
    for (bool focusLost : {false, true}) {
      const ParamEditFix fix = ClampDelayEdit(c.text, focusLost);
      EXPECT_EQ(fix.rewrite, c.rewrite) << c.text;
      if (c.rewrite) {
        EXPECT_EQ(fix.text, c.shown) << c.text;
      }
    }
  }
}

TEST(TtsEditorRules, PreviewSourceFollowsSelectionAndCaret) {
  // The first sentence takes positions 0 to 3, the tag 4 to 14 and the second sentence 15 to 18,
  // so 19 is the caret behind the last character.
  const std::wstring text = L"第一句。[break=500]第二句。";
  struct Case {
    const char* name;
    long start;
    long end;
    std::wstring source;
    bool fromSelection;
    long restoreStart;
    long restoreEnd;
  };
  // A selection dragged backwards (3, 0) reads the same text as (0, 3) but is restored in its own
  // direction. A selection that starts at 19, or a start of -1, falls back to the whole text and
  // puts the caret at 0, whereas a plain caret at 19 stays there.
  const Case cases[] = {
      {"caret at 0 reads all", 0, 0, text, false, 0, 0},
      {"caret in the middle reads to the end", 4, 4, L"[break=500]第二句。", false, 4, 4},
      {"caret at the end reads all and stays there", 19, 19, text, false, 19, 19},
      {"a selection from the end reads all", 19, 15, text, false, 0, 0},
      {"caret before a trailing tag only", 15, 15, L"第二句。", false, 15, 15},
      {"selection reads the selection", 0, 3, L"第一句", true, 0, 3},
      {"reversed selection", 3, 0, L"第一句", true, 3, 0},
      {"start outside the text", -1, -1, text, false, 0, 0},
  };
  for (const Case& c : cases) {
    const PreviewSource source = ChoosePreviewSource(text, c.start, c.end);
    EXPECT_EQ(source.text, c.source) << c.name;
    EXPECT_EQ(source.fromSelection, c.fromSelection) << c.name;
    EXPECT_EQ(source.restoreStart, c.restoreStart) << c.name;
    EXPECT_EQ(source.restoreEnd, c.restoreEnd) << c.name;
  }
  // Behind position 2 only a tag is left, which gives nothing to speak, so the whole text is read
  // instead.
  const PreviewSource tailOnlyTags = ChoosePreviewSource(L"你好[break=300]", 2, 2);
  EXPECT_EQ(tailOnlyTags.text, L"你好[break=300]");
}

TEST(TtsEditorRules, BaseNameIsCutBeforeBadCharactersGo) {
  // The first five characters are "a/b:c", and dropping the slash and colon leaves "abc". Dropping
  // them first would let the cut reach further and give "abc今天".
  EXPECT_EQ(ConversionBaseName(L"a/b:c今天天气"), L"abc");
  // Markup is resolved before the cut: the break vanishes, the number tag leaves its 12, and
  // "你好12世界" is then cut to five characters.
  EXPECT_EQ(ConversionBaseName(L"[break=500]你好[number=12]世界"), L"你好12世");
  EXPECT_EQ(ConversionBaseName(L"短"), L"短");
}

// The name of a conversion of typed text shows its first words: blanks of any kind before or
// after them never make the name begin or end with empty room.
TEST(TtsEditorRules, ConversionNamesFromTextNeverBeginOrEndWithBlanks) {
  // Leading blanks use up part of the five characters: two wide spaces leave room for only "你好，".
  // When those five hold nothing but blanks and dots, the name falls back to "未命名". Blanks between
  // words stay.
  const struct {
    std::wstring text;
    std::wstring name;
  } cases[] = {
      {L"\u3000\u3000你好，世界", L"你好，_t.mp3"}, {L" . .\u3000.点空交替", L"未命名_t.mp3"},
      {L"\u00A0\uFEFF\u200B好的", L"好的_t.mp3"},   {L"好\u3000\u200D\u2060\u00A0的", L"好_t.mp3"},
      {L"[break=500]\u3000你好", L"你好_t.mp3"},    {L"你 好 啊", L"你 好 啊_t.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputFileName(L"", ConversionBaseName(c.text), L"_t.mp3"), c.name)
        << platform::WideToUtf8String(c.text);
  }
}

TEST(TtsEditorRules, SpokenTextAndLimitCut) {
  // A text of tags and blanks alone comes out empty, which is how text with nothing to speak can
  // be recognised.
  EXPECT_EQ(SpokenText(L"  [break=300]  "), L"");
  EXPECT_EQ(SpokenText(L" 读[=du2]书 "), L"读书");
  // The 301st character is dropped, and a text below the limit comes back unchanged.
  EXPECT_EQ(CutToLimit(std::wstring(301, L'字'), 300), std::wstring(300, L'字'));
  EXPECT_EQ(CutToLimit(L"ab", 300), L"ab");
  // A character outside the BMP counts two and is never split.
  EXPECT_EQ(CutToLimit(L"a\U0001F600b", 2), L"a");
}

}  // namespace
