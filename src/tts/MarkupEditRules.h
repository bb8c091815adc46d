#pragma once

#include <string>
#include <string_view>

// The editing rules that keep a speech-markup tag whole in the editors: the tag locators, the
// caret rule, Backspace and Delete, and insertion. Positions and lengths are UTF-16 code
// units, as the edit control counts them; the text is the control's text in UTF-16.

struct MarkupTagSpan {
  long open = -1;   // the '['
  long close = -1;  // the ']'
};

// The tag whose inside holds the position (open < pos <= close).
bool FindTagAround(std::u16string_view text, long pos, MarkupTagSpan& tag);
// A tag whose '[' stands at the position.
bool FindTagStartingAt(std::u16string_view text, long pos, MarkupTagSpan& tag);
// A tag whose ']' stands just before the position.
bool FindTagEndingBefore(std::u16string_view text, long pos, MarkupTagSpan& tag);

// What a rule does to the editor: the new text (when changed) and the selection to set.
struct MarkupEdit {
  bool handled = false;
  bool textChanged = false;
  std::u16string text;
  long selStart = 0;
  long selEnd = 0;
};

// Which way Left or Right moved the caret. A click has none, nor a key that jumps to a place
// (Up, Down, Home, End, the page keys): their caret goes behind the tag.
enum class CaretMove { Unknown, Back, Forward };

// After a caret move by the user: a caret inside a tag goes behind it; a selection that cuts a
// tag grows to hold it whole. A move by Left or Right passes a tag as one unit: the moving end
// lands before the tag going back and behind it going forward, so Left never snaps back behind the
// tag it entered. `anchor` is the fixed end of the selection and `caret` the moving one; the
// result keeps that order (selStart the anchor, selEnd the caret). Not handled when nothing
// moves.
MarkupEdit ApplyCaretRule(std::u16string_view text, long anchor, long caret,
                          CaretMove move = CaretMove::Unknown);
// Left (back) or Right next to a tag, as the key goes down: the caret jumps over the whole tag
// at once, so a held or quickly repeated key never walks inside it; with `extend` (shift) the
// anchor stays. Not handled when no tag stands next to the caret that way, or when a selection
// is collapsed rather than extended.
MarkupEdit StepOverTag(std::u16string_view text, long anchor, long caret, bool back, bool extend);
// Backspace (or Delete) next to or inside a tag removes the whole tag; next to a reading it
// removes the character with its reading. Not handled when the editor's own key does.
MarkupEdit ApplyEraseKey(std::u16string_view text, long selStart, long selEnd, bool isBackspace);
// The selection replaced by the tag, the caret just after it. With a `limit` (units, 0 for
// none) a tag that would take the text past it is not inserted (not handled): a tag goes in
// whole or not at all, as a pasted one does.
MarkupEdit InsertMarkupTag(std::u16string_view text, long selStart, long selEnd,
                           std::u16string_view tag, long limit = 0);
// Where the caret goes when the whole text is replaced by one that differs from it in a few
// places (the readings window's answer): behind the last change, and behind the tag that change
// ends in, so typing goes on after the reading just chosen.
long CaretAfterChange(std::u16string_view before, std::u16string_view after);
// How much of a pasted text goes in when only `room` units are left: the longest start that
// splits neither a character nor a tag. A tag that does not fit stays out whole (the user could
// not close a cut one, and its half would be read out as text); what comes before it stays.
std::size_t FitMarkupToRoom(std::u16string_view text, std::size_t room);
