#pragma once

#include <string>
#include <vector>

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

// One stretch of rich text with the same look.
struct TRichRun {
  std::wstring text;
  int font = -1;    // -1: the control's own font
  DWORD color = 0;  // 0: the control's own colour
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int link = -1;         // index into TRichText::links
  bool newline = false;  // a line break before this run's text
};

struct TRichText {
  std::vector<TRichRun> runs;
  std::vector<CDuiString> links;
};

// Reads the markup of text controls: {f n}..{/f} font index, {c #rrggbb}..{/c} colour (the "#"
// may be left out), {b} {i} {u} and their closers, {a target}..{/a} links (the link text is the
// target when none is given), {n} line break. With html set, "<" opens tags as "{" does.
// Either "}" or ">" closes a tag. "{{" (and "<<" with html) is a literal opener; anything
// that is not a known tag stays text as written.
TRichText ParseRichText(const CDuiString& text, bool html);

// Makes user text safe to put inside markup: openers are doubled.
CDuiString EscapeRichText(const CDuiString& text, bool html);

}  // namespace DuiLib
