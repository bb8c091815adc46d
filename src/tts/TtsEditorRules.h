#pragma once

#include <string>

// The editor rules the text-to-speech page and the dubbing pop-up share, apart from any window:
// the length counter, the parameter and delay edits, the choice of the text a preview reads and
// the base name of a conversion. Lengths and positions are UTF-16 code units.

// The page's editor takes 3000 characters, the pop-up's 300.
inline constexpr int kPageTextLimit = 3000;
inline constexpr int kClipTextLimit = 300;
// Spoken characters a preview reads at most.
inline constexpr int kPreviewLimit = 100;

// "{f 0}{c #007aff}n{/c}{c #b8b8b9} / limit{/c}{/f}", red once the text is over the limit.
std::wstring FormatTextLengthCounter(int length, int limit);

// Text as the editors hold it: line breaks and tabs stay; the other control characters, which
// no speech service takes, go; vertical tabs, form feeds and the Unicode line and paragraph
// separators (Word's manual line and page breaks among them) become line breaks.
std::wstring RemoveControlCharacters(std::wstring text);

// What a parameter edit shows after a change or a focus loss.
struct ParamEditFix {
  bool rewrite = false;  // the edit's text becomes `text` with the caret at `caret`
  std::wstring text;
  int caret = 0;
  int slider = 1;  // the value the matching slider takes
};
// Volume, intonation and music volume take 1-10, speed 1-20; a text that is not a number
// reads 0. An empty edit is left alone while typing (the slider takes 1) and becomes "1" when
// it loses the focus.
ParamEditFix ClampParamEdit(const std::wstring& text, int maximum, bool focusLost);
// The two delays (whole seconds): 6 or more becomes 5; smaller values, negative ones included,
// stay. An empty edit is left alone.
ParamEditFix ClampDelayEdit(const std::wstring& text, bool focusLost);

// The text a full preview reads and the selection the editor gets back afterwards.
struct PreviewSource {
  std::wstring text;
  bool fromSelection = false;  // a selection was made (chooses the empty-text message)
  long restoreStart = 0;
  long restoreEnd = 0;
};
// The selection when it is not empty; without one, from the caret to the end when that part
// speaks anything, else the whole text. A selection that starts outside the text means the
// whole text with (0, 0) restored.
PreviewSource ChoosePreviewSource(const std::wstring& text, long selStart, long selEnd);

// The spoken text, trimmed: empty means nothing to preview or convert.
std::wstring SpokenText(const std::wstring& markedUp);

// The base name of a converted editor text: its first five spoken characters (cut before the
// characters a file name cannot hold are removed).
std::wstring ConversionBaseName(const std::wstring& markedUp);

// The text cut to the editor's limit, as imports and templates reach the pop-up.
std::wstring CutToLimit(const std::wstring& text, int limit);
