/*
 * Turns the text of a number edit into the value for its slider and, where needed, a replacement
 * text. LeadingInt reads the number, each case applies its own lower limit, and AtMost applies the
 * upper one. Text emptied while typing gets a stand-by value or no effect and is not rewritten, so
 * that the user can clear the edit and type a new number.
 */
#include "dubbing/DubbingEditRules.h"

#include <climits>
#include <cwchar>

int LeadingInt(const std::wstring& text) {
  const long v = std::wcstol(text.c_str(), nullptr, 10);
  // Where long has 64 bits, wcstol can return more than an int holds, so "3000000000" ends as
  // INT_MAX instead of wrapping to a negative number.
  return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
}

namespace {

// A negative caret puts the caret behind the last character of the new text.
DubbingEditOutcome Rewrite(int value, int caret) {
  DubbingEditOutcome out;
  out.value = value;
  out.rewrite = true;
  out.text = std::to_wstring(value);
  out.caret = caret < 0 ? static_cast<int>(out.text.size()) : caret;
  return out;
}

DubbingEditOutcome AtMost(int v, int high) {
  if (v > high) return Rewrite(high, -1);
  DubbingEditOutcome out;
  out.value = v;
  return out;
}

}  // namespace

DubbingEditOutcome ApplyDubbingEdit(DubbingEdit edit, const std::wstring& text, bool focusLost) {
  const bool emptyWhileTyping = text.empty() && !focusLost;
  const int v = LeadingInt(text);
  DubbingEditOutcome out;
  switch (edit) {
    case DubbingEdit::kMusicVolume:
    case DubbingEdit::kVideoVolume:
    case DubbingEdit::kClipVolume:
      if (emptyWhileTyping) {
        out.value = 100;
        return out;
      }
      // Text without a number also reads as 0, so "abc", "-5" and "000" all become "0". Above 0
      // the text stays as typed up to the limit: "007" gives 7 and is not rewritten.
      if (v <= 0) return Rewrite(0, -1);
      return AtMost(v, 200);
    case DubbingEdit::kFontSize:
      if (emptyWhileTyping) {
        out.value = 1;
        return out;
      }
      if (v <= 0) return Rewrite(1, -1);
      return AtMost(v, 200);
    case DubbingEdit::kTransparency:
      if (emptyWhileTyping) {
        out.value = 1;
        return out;
      }
      // 0 is a valid transparency (opaque): the edit and the slider keep the same value.
      if (v <= 0) return Rewrite(0, -1);
      return AtMost(v, 100);
    case DubbingEdit::kMusicDelay: {
      if (emptyWhileTyping) {
        out.apply = false;
        return out;
      }
      // The export ignores a delay below 0, so the preview must not honour one either.
      const int delay = v < 0 ? 0 : v;
      out.value = delay;
      // Compared as text, not as a number, so other spellings are normalised too: "007" becomes
      // "7", and an edit left empty becomes "0", while "12" stays untouched and keeps its caret.
      if (std::to_wstring(delay) != text) {
        out.rewrite = true;
        out.text = std::to_wstring(delay);
        out.caret = 1;
      }
      return out;
    }
  }
  return out;
}
