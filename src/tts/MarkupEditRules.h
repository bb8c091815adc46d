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

// After a caret move by the user: a caret inside a tag goes behind it; a selection that cuts a
// tag grows to hold it whole. Not handled when nothing moves.
MarkupEdit ApplyCaretRule(std::u16string_view text, long selStart, long selEnd);
// Backspace (or Delete) next to or inside a tag removes the whole tag; next to a reading it
// removes the character with its reading. Not handled when the editor's own key does.
MarkupEdit ApplyEraseKey(std::u16string_view text, long selStart, long selEnd, bool isBackspace);
// The selection replaced by the tag, the caret just after it.
MarkupEdit InsertMarkupTag(std::u16string_view text, long selStart, long selEnd,
                           std::u16string_view tag);
