/*
 * Keeps bracketed markup tags whole while text is edited, as pure functions over UTF-16 text.
 * Three locators find a tag around, at or before a position; the caret, erase, insert and paste
 * rules are built on them. The caret, erase and insert rules return a MarkupEdit and leave
 * applying it to the caller, with `handled` false meaning the editor's own behaviour stands. Tag
 * spans include both brackets, so the position behind a tag is close + 1.
 */
#include "tts/MarkupEditRules.h"

#include <algorithm>
#include <utility>

#include "platform/Unicode.h"

namespace {

constexpr char16_t kOpen = u'[';
constexpr char16_t kClose = u']';

// Searches that treat "no position" as "not found" instead of as the whole text: rfind with
// pos - 1 at pos 0 would otherwise wrap to npos and search everything.
long LastAtOrBefore(std::u16string_view text, char16_t ch, long pos) {
  if (pos < 0 || text.empty()) return -1;
  const std::size_t at = text.rfind(ch, static_cast<std::size_t>(pos));
  return at == std::u16string_view::npos ? -1 : static_cast<long>(at);
}

long FirstAtOrAfter(std::u16string_view text, char16_t ch, long pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= text.size()) return -1;
  const std::size_t at = text.find(ch, static_cast<std::size_t>(pos));
  return at == std::u16string_view::npos ? -1 : static_cast<long>(at);
}

long Length(std::u16string_view text) { return static_cast<long>(text.size()); }

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units of the character that ends just before pos (a surrogate pair is one character).
long UnitsBefore(std::u16string_view text, long pos) {
  // Reads text[pos - 1], so pos may be at most the text's length.
  if (pos >= 2 && IsLow(text[pos - 1]) && IsHigh(text[pos - 2])) return 2;
  return pos >= 1 ? 1 : 0;
}

long UnitsAt(std::u16string_view text, long pos) {
  if (pos + 1 < Length(text) && IsHigh(text[pos]) && IsLow(text[pos + 1])) return 2;
  return pos < Length(text) ? 1 : 0;
}

bool IsReadingAt(std::u16string_view text, long pos, MarkupTagSpan& tag) {
  // The locator has already made sure that at least two units follow pos, so reading pos + 1 stays
  // in range.
  return FindTagStartingAt(text, pos, tag) && text[pos + 1] == u'=';
}

// Removes [from, to] (both ends included) and puts the caret at `caret`.
MarkupEdit Remove(std::u16string_view text, long from, long to, long caret) {
  MarkupEdit edit;
  edit.handled = true;
  edit.textChanged = true;
  edit.text.reserve(text.size());
  edit.text.append(text.substr(0, from));
  edit.text.append(text.substr(to + 1));
  edit.selStart = edit.selEnd = caret;
  return edit;
}

}  // namespace

// In "a[b]c" the tag is 1..3 and positions 2 and 3 count as inside. At 1 no '[' lies before the
// caret, and at 4 the nearest bracket behind it is the ']' at 3, so both are outside.
bool FindTagAround(std::u16string_view text, long pos, MarkupTagSpan& tag) {
  if (pos < 0 || pos >= Length(text)) return false;
  const long open = LastAtOrBefore(text, kOpen, pos - 1);
  if (open < 0) return false;
  if (LastAtOrBefore(text, kClose, pos - 1) > open) return false;
  const long close = FirstAtOrAfter(text, kClose, pos);
  if (close < 0) return false;
  // Another '[' ahead of the ']' means the bracket pair belongs to that later one: in "[a[b]"
  // position 1 is in no tag, position 3 is in 2..4.
  const long nextOpen = FirstAtOrAfter(text, kOpen, pos);
  if (nextOpen >= 0 && nextOpen < close) return false;
  tag = {open, close};
  return true;
}

bool FindTagStartingAt(std::u16string_view text, long pos, MarkupTagSpan& tag) {
  // The shortest tag is three units, '[', one unit and ']', so "[]" is plain text; the search for
  // ']' starts at pos + 2 for the same reason.
  if (pos < 0 || pos > Length(text) - 3 || text[pos] != kOpen) return false;
  const long close = FirstAtOrAfter(text, kClose, pos + 2);
  if (close < 0) return false;
  tag = {pos, close};
  return true;
}

bool FindTagEndingBefore(std::u16string_view text, long pos, MarkupTagSpan& tag) {
  if (pos < 1 || pos > Length(text) || text[pos - 1] != kClose) return false;
  // Skips the ']' at pos - 1 and one unit of content, the mirror of the three-unit minimum above.
  const long open = LastAtOrBefore(text, kOpen, pos - 3);
  if (open < 0) return false;
  tag = {open, pos - 1};
  return true;
}

namespace {

// The rule for a caret placed by the mouse: behind a tag, a selection grown outward.
MarkupEdit PlaceAfterClick(std::u16string_view text, long selStart, long selEnd) {
  MarkupEdit edit;
  edit.selStart = selStart;
  edit.selEnd = selEnd;
  MarkupTagSpan startTag;
  MarkupTagSpan endTag;
  if (selStart == selEnd) {
    if (!FindTagAround(text, selStart, startTag)) return edit;
    edit.selStart = edit.selEnd = startTag.close + 1;
    edit.handled = true;
    return edit;
  }
  // Needs selStart <= selEnd. In "ab[x=1]cd" the tag is 2..6: a selection 1..4 grows to 1..7, and
  // 4..5, wholly inside, grows to 2..7. An end already at 7 is outside the tag and stays.
  const bool startInTag = FindTagAround(text, selStart, startTag);
  if (startInTag) edit.selStart = startTag.open;
  if ((!startInTag || selEnd > startTag.close) && FindTagAround(text, selEnd, endTag)) {
    edit.selEnd = endTag.close + 1;
  } else if (startInTag && startTag.close >= selEnd) {
    edit.selEnd = startTag.close + 1;
  }
  edit.handled = edit.selStart != selStart || edit.selEnd != selEnd;
  return edit;
}

// A key moved the caret into a tag: it goes on to the tag's far side in the way it went, and
// a fixed end inside a tag takes the tag whole on its own side.
MarkupEdit PassOverTag(std::u16string_view text, long anchor, long caret, CaretMove move) {
  MarkupEdit edit;
  edit.selStart = anchor;
  edit.selEnd = caret;
  MarkupTagSpan tag;
  if (FindTagAround(text, caret, tag)) {
    edit.selEnd = move == CaretMove::Back ? tag.open : tag.close + 1;
  }
  if (anchor != caret && FindTagAround(text, anchor, tag)) {
    // Runs after the caret has been moved, because the side depends on where it landed. With a tag
    // at 2..6, anchor 4 and caret 3 going back, the caret goes to 2 and the anchor to 7, so the
    // selection holds the tag.
    edit.selStart = edit.selEnd <= tag.open ? tag.close + 1 : tag.open;
  } else if (anchor == caret) {
    edit.selStart = edit.selEnd;
  }
  edit.handled = edit.selStart != anchor || edit.selEnd != caret;
  return edit;
}

}  // namespace

MarkupEdit ApplyCaretRule(std::u16string_view text, long anchor, long caret, CaretMove move) {
  if (move != CaretMove::Unknown) return PassOverTag(text, anchor, caret, move);
  // PlaceAfterClick wants ordered ends; the swap afterwards gives the anchor back its place when
  // the selection was made backwards.
  const bool forward = anchor <= caret;
  MarkupEdit edit = PlaceAfterClick(text, forward ? anchor : caret, forward ? caret : anchor);
  if (!forward) std::swap(edit.selStart, edit.selEnd);
  return edit;
}

MarkupEdit StepOverTag(std::u16string_view text, long anchor, long caret, bool back, bool extend) {
  MarkupEdit edit;
  MarkupTagSpan tag;
  // Without shift, an arrow key on a selection collapses it, which is left to the editor.
  if (!extend && anchor != caret) return edit;
  if (back ? !FindTagEndingBefore(text, caret, tag) : !FindTagStartingAt(text, caret, tag)) {
    return edit;
  }
  edit.handled = true;
  edit.selEnd = back ? tag.open : tag.close + 1;
  edit.selStart = extend ? anchor : edit.selEnd;
  return edit;
}

MarkupEdit ApplyEraseKey(std::u16string_view text, long selStart, long selEnd, bool isBackspace) {
  const long length = Length(text);
  MarkupTagSpan tag;
  if (selStart == selEnd) {
    const long pos = selStart;
    if (isBackspace && pos > 0 && pos <= length) {
      if (FindTagEndingBefore(text, pos, tag)) return Remove(text, tag.open, tag.close, tag.open);
      if (FindTagAround(text, pos, tag)) return Remove(text, tag.open, tag.close, tag.open);
      // Tags next to or around the caret come first; only then is a reading that follows it looked
      // at. In "好[=hao3]" Backspace at 1 removes 0..7, the character and its reading together.
      if (IsReadingAt(text, pos, tag)) {
        const long from = pos - UnitsBefore(text, pos);
        return Remove(text, from, tag.close, from);
      }
    } else if (!isBackspace && pos >= 0 && pos < length) {
      if (FindTagStartingAt(text, pos, tag)) return Remove(text, tag.open, tag.close, pos);
      if (pos > 0 && FindTagAround(text, pos, tag)) {
        return Remove(text, tag.open, tag.close, tag.open);
      }
      // Delete looks past the character at the caret for its reading, one or two units on, so a
      // surrogate pair goes whole.
      if (IsReadingAt(text, pos + UnitsAt(text, pos), tag)) {
        return Remove(text, pos, tag.close, pos);
      }
    }
    return {};
  }
  const long start = std::min(selStart, selEnd);
  const long end = std::max(selStart, selEnd);
  if (isBackspace ? end <= 0 : start >= length) return {};
  long from = start;
  // `last` is inclusive while `end` is exclusive. With a tag at 2..6, a selection 1..4 becomes the
  // removal 1..6.
  long last = end - 1;
  bool moved = false;
  MarkupTagSpan startTag;
  const bool startInTag = FindTagAround(text, start, startTag);
  if (startInTag) {
    from = startTag.open;
    moved = true;
  }
  if ((!startInTag || end > startTag.close) && FindTagAround(text, end, tag)) {
    last = tag.close;
    moved = true;
  } else if (startInTag && startTag.close >= end) {
    last = startTag.close;
  }
  // No end cuts a tag, so the editor deletes the selection itself.
  if (!moved) return {};
  // The selection's end may lie beyond the text; the cap keeps Remove's substr(to + 1) from
  // throwing.
  return Remove(text, from, std::min(last, length - 1), from);
}

MarkupEdit InsertMarkupTag(std::u16string_view text, long selStart, long selEnd,
                           std::u16string_view tag, long limit) {
  const long length = Length(text);
  // Ends may come in either order or outside the text. With limit 10, 9 units of text and 2 of
  // them selected, a tag of up to 3 units fits.
  const long start = std::clamp(std::min(selStart, selEnd), 0L, length);
  const long end = std::clamp(std::max(selStart, selEnd), 0L, length);
  MarkupEdit edit;
  // The room a paste gets: the limit less what stays of the text.
  if (limit > 0 && Length(tag) > std::max(limit - (length - (end - start)), 0L)) return edit;
  edit.handled = true;
  edit.textChanged = true;
  edit.text.reserve(text.size() + tag.size());
  edit.text.append(text.substr(0, start));
  edit.text.append(tag);
  edit.text.append(text.substr(end));
  edit.selStart = edit.selEnd = start + static_cast<long>(tag.size());
  return edit;
}

long CaretAfterChange(std::u16string_view before, std::u16string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t same = 0;
  while (same < shorter && before[same] == after[same]) ++same;
  std::size_t sameEnd = 0;
  // The bound keeps the common end from overlapping the common start: "aa" to "aaa" has 2 units
  // alike at the start and none left for the end, so the caret is 3.
  while (sameEnd < shorter - same &&
         before[before.size() - 1 - sameEnd] == after[after.size() - 1 - sameEnd]) {
    ++sameEnd;
  }
  long caret = Length(after) - static_cast<long>(sameEnd);
  // A reading changed for another that ends alike ("háng" for "xíng") leaves the end of the
  // change inside its tag.
  MarkupTagSpan tag;
  if (FindTagAround(after, caret, tag)) caret = tag.close + 1;
  // Two characters may share their low surrogate, which puts the end of the change between the
  // halves.
  if (caret > 0 && caret < Length(after) && IsHigh(after[caret - 1]) && IsLow(after[caret])) {
    ++caret;
  }
  return caret;
}

std::size_t FitMarkupToRoom(std::u16string_view text, std::size_t room) {
  if (text.size() <= room) return text.size();
  long cut = static_cast<long>(platform::Utf16Prefix(text, room).size());
  MarkupTagSpan tag;
  // The whole text is searched, so a ']' beyond the cut still counts: "ab[x=1]" with room 5 is cut
  // at 2.
  if (FindTagAround(text, cut, tag)) cut = tag.open;
  return static_cast<std::size_t>(cut);
}
