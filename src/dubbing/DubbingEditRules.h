#pragma once

#include <string>

// The number edits of the dubbing page and what a change of their text does: the value the
// paired slider takes and, when the text is out of range, the text that replaces it.
enum class DubbingEdit {
  kMusicVolume,
  kVideoVolume,
  kClipVolume,
  kFontSize,
  kTransparency,
  kMusicDelay
};

struct DubbingEditOutcome {
  bool apply = true;     // false: nothing follows
  int value = 0;         // for the slider
  bool rewrite = false;  // the edit's text becomes text, caret at caret
  std::wstring text;
  int caret = 0;
};

// focusLost: the edit lost the focus ("wndkillfocus"), otherwise the text changed while typing.
DubbingEditOutcome ApplyDubbingEdit(DubbingEdit edit, const std::wstring& text, bool focusLost);

// The leading decimal number of the text, 0 without one.
int LeadingInt(const std::wstring& text);
