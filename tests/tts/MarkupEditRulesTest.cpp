#include "platform/Unicode.h"
#include "tts/MarkupEditRules.h"

#include <gtest/gtest.h>

namespace {

std::string Show(std::u16string_view text) {
  return platform::WideToUtf8String(platform::Utf16ToWide(text));
}

TEST(MarkupTagLocators, PositionsAtTheEdges) {
  // a0 b1 [2 c3 d4 ]5 e6 f7
  const std::u16string text = u"ab[cd]ef";
  struct Case {
    long pos;
    bool around;
    bool starting;
    bool ending;
  };
  const Case cases[] = {
      // At 0 a search "before pos" has nothing to look at: it must not wrap to the end.
      {0, false, false, false},  {1, false, false, false}, {2, false, true, false},
      {3, true, false, false},   {5, true, false, false},  {6, false, false, true},
      {7, false, false, false},  {8, false, false, false}, {9, false, false, false},
      {-1, false, false, false},
  };
  for (const Case& c : cases) {
    MarkupTagSpan tag;
    EXPECT_EQ(FindTagAround(text, c.pos, tag), c.around) << c.pos;
    if (c.around) {
      EXPECT_TRUE(tag.open == 2 && tag.close == 5) << c.pos;
    }
    EXPECT_EQ(FindTagStartingAt(text, c.pos, tag), c.starting) << c.pos;
    if (c.starting) {
      EXPECT_TRUE(tag.open == 2 && tag.close == 5) << c.pos;
    }
    EXPECT_EQ(FindTagEndingBefore(text, c.pos, tag), c.ending) << c.pos;
    if (c.ending) {
      EXPECT_TRUE(tag.open == 2 && tag.close == 5) << c.pos;
    }
  }
  MarkupTagSpan tag;
  EXPECT_FALSE(FindTagStartingAt(u"[]", 0, tag));
  EXPECT_TRUE(FindTagStartingAt(u"[x]", 0, tag));
  EXPECT_FALSE(FindTagEndingBefore(u"[]", 2, tag));
  EXPECT_TRUE(FindTagEndingBefore(u"[x]", 3, tag));
  EXPECT_FALSE(FindTagAround(u"a]b[c", 2, tag));
  EXPECT_FALSE(FindTagAround(u"[a]b]", 4, tag));
  EXPECT_FALSE(FindTagAround(u"", 0, tag));
}

struct EraseCase {
  const char16_t* text;
  long start;
  long end;
  bool backspace;
  bool handled;
  const char16_t* result;
  long caret;
};

TEST(MarkupEraseKeys, BackspaceDeleteAndSelections) {
  // "ab[break=5]cd": a0 b1 [2 ... ]10 c11 d12
  const EraseCase cases[] = {
      // Backspace: after a tag, inside a tag, before a reading.
      {u"ab[break=5]c", 11, 11, true, true, u"abc", 2},
      {u"ab[break=5]c", 5, 5, true, true, u"abc", 2},
      {u"重[=zhong4]x", 1, 1, true, true, u"x", 0},
      {u"𠀀[=a1]x", 2, 2, true, true, u"x", 0},
      {u"abc", 2, 2, true, false, u"", 0},
      {u"[x]", 0, 0, true, false, u"", 0},
      // Delete: at a tag, inside a tag, on the character that carries a reading.
      {u"ab[break=5]c", 2, 2, false, true, u"abc", 2},
      {u"ab[break=5]c", 5, 5, false, true, u"abc", 2},
      {u"重[=zhong4]x", 0, 0, false, true, u"x", 0},
      {u"𠀀[=a1]x", 0, 0, false, true, u"x", 0},
      {u"abc", 1, 1, false, false, u"", 0},
      {u"ab[x]", 5, 5, false, false, u"", 0},
      // Selections that cut a tag take it whole.
      {u"ab[break=5]cd", 4, 12, true, true, u"abd", 2},
      {u"ab[break=5]cd", 0, 5, false, true, u"cd", 0},
      {u"ab[break=5]cd", 3, 5, true, true, u"abcd", 2},
      {u"[a]x[b]", 1, 5, false, true, u"", 0},
      {u"ab[break=5]cd", 11, 13, true, false, u"", 0},
      {u"ab[break=5]cd", 0, 2, true, false, u"", 0},
  };
  for (const EraseCase& c : cases) {
    const MarkupEdit edit = ApplyEraseKey(c.text, c.start, c.end, c.backspace);
    EXPECT_EQ(edit.handled, c.handled) << Show(c.text) << " " << c.start << "-" << c.end;
    if (!c.handled) continue;
    EXPECT_EQ(Show(edit.text), Show(c.result)) << Show(c.text) << " " << c.start;
    EXPECT_EQ(edit.selStart, c.caret) << Show(c.text) << " " << c.start;
    EXPECT_EQ(edit.selEnd, c.caret);
  }
}

TEST(MarkupCaretRule, CaretLeavesTagsSelectionsGrow) {
  struct Case {
    long start;
    long end;
    bool handled;
    long newStart;
    long newEnd;
  };
  // a0 b1 [2 c3 d4 ]5 e6 f7
  const Case cases[] = {
      {3, 3, true, 6, 6},  {5, 5, true, 6, 6},  {2, 2, false, 2, 2},
      {6, 6, false, 6, 6}, {3, 7, true, 2, 7},  {0, 4, true, 0, 6},
      {3, 4, true, 2, 6},  {0, 8, false, 0, 8}, {0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    const MarkupEdit edit = ApplyCaretRule(u"ab[cd]ef", c.start, c.end);
    EXPECT_EQ(edit.handled, c.handled) << c.start << "-" << c.end;
    EXPECT_EQ(edit.selStart, c.newStart) << c.start << "-" << c.end;
    EXPECT_EQ(edit.selEnd, c.newEnd) << c.start << "-" << c.end;
  }
  // Two tags: the start's tag and the end's tag both come whole.
  const MarkupEdit both = ApplyCaretRule(u"[ab]x[cd]", 1, 7);
  EXPECT_EQ(both.selStart, 0);
  EXPECT_EQ(both.selEnd, 9);
}

TEST(MarkupCaretRule, KeysPassATagAsOneUnitBothWays) {
  struct Case {
    const char* what;
    long anchor;
    long caret;
    CaretMove move;
    long newAnchor;
    long newCaret;
  };
  // 甲0 乙1 [2 ... ]12 丙13 丁14
  const Case cases[] = {
      {"Left into the tag goes before it", 12, 12, CaretMove::Back, 2, 2},
      {"Right into the tag goes behind it", 3, 3, CaretMove::Forward, 13, 13},
      {"a click inside goes behind it", 12, 12, CaretMove::Unknown, 13, 13},
      {"shift+Left takes the tag whole", 15, 12, CaretMove::Back, 15, 2},
      {"shift+Right takes the tag whole", 0, 3, CaretMove::Forward, 0, 13},
      {"shift+Left gives the tag back whole", 0, 12, CaretMove::Back, 0, 2},
      {"shift+Right gives the tag back whole", 15, 3, CaretMove::Forward, 15, 13},
      {"a fixed end inside a tag takes it on its side", 5, 14, CaretMove::Forward, 2, 14},
      {"and on the other side", 5, 1, CaretMove::Back, 13, 1},
      {"a right-to-left drag grows outward", 14, 5, CaretMove::Unknown, 14, 2},
      {"outside tags nothing moves", 14, 14, CaretMove::Back, 14, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MarkupEdit edit = ApplyCaretRule(u"甲乙[break=500]丙丁", c.anchor, c.caret, c.move);
    EXPECT_EQ(edit.selStart, c.newAnchor);
    EXPECT_EQ(edit.selEnd, c.newCaret);
    EXPECT_EQ(edit.handled, c.newAnchor != c.anchor || c.newCaret != c.caret);
  }
}

TEST(MarkupCaretRule, LeftAndRightJumpATagNextToTheCaret) {
  struct Case {
    const char* what;
    long anchor;
    long caret;
    bool back;
    bool extend;
    bool handled;
    long newAnchor;
    long newCaret;
  };
  // 甲0 乙1 [2 ... ]12 丙13 丁14
  const Case cases[] = {
      {"Left behind a tag", 13, 13, true, false, true, 2, 2},
      {"Right before a tag", 2, 2, false, false, true, 13, 13},
      {"shift+Left behind a tag", 15, 13, true, true, true, 15, 2},
      {"shift+Right before a tag", 0, 2, false, true, true, 0, 13},
      {"Left with no tag next to it", 14, 14, true, false, false, 0, 0},
      {"Right behind a tag", 13, 13, false, false, false, 0, 0},
      {"Left collapsing a selection is the editor's", 15, 13, true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MarkupEdit edit =
        StepOverTag(u"甲乙[break=500]丙丁", c.anchor, c.caret, c.back, c.extend);
    EXPECT_EQ(edit.handled, c.handled);
    if (!c.handled) continue;
    EXPECT_EQ(edit.selStart, c.newAnchor);
    EXPECT_EQ(edit.selEnd, c.newCaret);
  }
}

TEST(MarkupInsert, ReplacesTheSelectionCaretAfterTheTag) {
  MarkupEdit edit = InsertMarkupTag(u"abc", 1, 2, u"[break=5]");
  EXPECT_EQ(Show(edit.text), "a[break=5]c");
  EXPECT_EQ(edit.selStart, 10);
  edit = InsertMarkupTag(u"", -1, -1, u"[break=5]");
  EXPECT_EQ(Show(edit.text), "[break=5]");
  edit = InsertMarkupTag(u"𠀀", 2, 2, u"[audio=7]");
  EXPECT_EQ(Show(edit.text), "𠀀[audio=7]");
  EXPECT_EQ(edit.selEnd, 11);
}

// Under a limit a tag goes in whole or not at all; what it replaces makes room for it. A text
// already past the limit (loaded from a file) takes no tag that lengthens it.
TEST(MarkupInsert, ATagThatWouldPassTheLimitStaysOut) {
  struct Case {
    const char16_t* text;
    long selStart, selEnd;
    long limit;
    bool inserted;
  } cases[] = {
      {u"abcdef", 6, 6, 15, true},   // 6 + 9 = 15
      {u"abcdef", 6, 6, 14, false},  // one over
      {u"abcdef", 0, 0, 14, false},  // wherever the caret stands
      {u"abcdef", 3, 6, 14, true},   // the selection it replaces makes room
      {u"abcdef", 6, 3, 11, false},  // 3 + 9 = 12
      {u"abcdef", 0, 0, 0, true},    // no limit
      {u"abcdefghij", 10, 10, 8, false}, {u"abcdefghij", 0, 10, 9, true},
      {u"𠀀", 2, 2, 10, false},  // a character outside the BMP counts two
      {u"𠀀", 2, 2, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.text) + " limit " + std::to_string(c.limit));
    const MarkupEdit edit = InsertMarkupTag(c.text, c.selStart, c.selEnd, u"[break=5]", c.limit);
    EXPECT_EQ(edit.handled, c.inserted);
    EXPECT_EQ(edit.textChanged, c.inserted);
    if (c.inserted && c.limit > 0) {
      EXPECT_LE(static_cast<long>(edit.text.size()), c.limit);
    }
  }
}

// The readings window hands back the whole text: the caret goes behind the reading chosen last
// in the text ("|" marks it), never to the end of the text nor inside a tag.
TEST(MarkupInsert, TheCaretStandsBehindTheChangedReading) {
  struct Case {
    const char16_t* before;
    const char16_t* after;
  } cases[] = {
      {u"银行行长说话。", u"银行[=háng]|行长说话。"},
      {u"银行行长说话。", u"银行行[=háng]|长说话。"},
      {u"行行", u"行[=háng]|行"},
      {u"行行", u"行行[=háng]|"},
      {u"行长", u"行[=háng]|长"},
      {u"乐行长", u"乐[=yuè]行[=háng]|长"},
      // A reading for another that ends alike, and one taken away.
      {u"行[=xíng]长", u"行[=háng]|长"},
      {u"行[=háng]长", u"行|长"},
      {u"𠀀行", u"𠀀行[=háng]|"},
  };
  for (const Case& c : cases) {
    std::u16string after = c.after;
    const std::size_t mark = after.find(u'|');
    ASSERT_NE(mark, std::u16string::npos);
    after.erase(mark, 1);
    SCOPED_TRACE(Show(c.before) + " -> " + Show(after));
    EXPECT_EQ(CaretAfterChange(c.before, after), static_cast<long>(mark));
  }
}

}  // namespace
