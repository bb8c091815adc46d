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
  int link = -1;          // index into TRichText::links
  bool newline = false;   // a line break before this run's text
  int space = 0;          // blank pixels before this run's text ({x N})
  int minLineHeight = 0;  // the least height of the lines this run is on ({y N})
  // An inline image instead of text ({i name [count index]}): the image description, and
  // which of `imageCount` equal side-by-side parts of it to show.
  CDuiString image;
  int imageCount = 1;
  int imageIndex = 0;
};

struct TRichText {
  std::vector<TRichRun> runs;
  std::vector<CDuiString> links;
};

// Reads the markup of text controls: {f n}..{/f} font index, {c #rrggbb}..{/c} colour (the "#"
// may be left out), {b} {i} {u} and their closers, {a target}..{/a} links (the link text is the
// target when none is given), {n} line break, {p}..{/p} a paragraph on lines of its own,
// {x N} N blank pixels, {y N} lines at least N pixels high from there on, {i image [count
// index]} an inline image (part `index` of `count` side-by-side parts). With html set, "<"
// opens tags as "{" does. Either "}" or ">" closes a tag. "{{" (and "<<" with html) is a
// literal opener; an unknown one-letter tag is dropped, any other unknown tag stays text.
TRichText ParseRichText(const CDuiString& text, bool html);

// Makes user text safe to put inside markup: openers are doubled.
CDuiString EscapeRichText(const CDuiString& text, bool html);

}  // namespace DuiLib
