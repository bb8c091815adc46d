#pragma once

#include "duilib/UIDefs.h"
#include "tts/MarkupEditRules.h"

namespace DuiLib {
class CRichEditUI;
}
class CTextToAudioEditUI;

// The markup rules wired to an editor, the same for every text-to-speech editor: the tag
// delimiters cannot be typed, Backspace and Delete remove whole tags, the caret stays out of
// tags, nested tags are taken apart after each change, and tags are inserted as one step.
// Every text replacement stays one undoable step.
class CMarkupEditorHooks {
 public:
  // The swallowed delimiters and the erase-key filter (its user pointer is the editor).
  static void Install(CTextToAudioEditUI* edit);
  // A `_msgFilter` for owners that keep their own user pointer: takes the editor as param.
  static DuiLib::LRESULT KeyFilter(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                                   bool* bHandled, void* param);
  // Backspace or Delete at the editor's selection; true when the rule took the key.
  static bool HandleEraseKey(DuiLib::CRichEditUI* edit, bool isBackspace);
  // Left or Right at the editor's caret, as the key goes down: true when the caret jumped over
  // a tag next to it (shift held: the selection grew or shrank by the whole tag).
  static bool StepOverTag(CTextToAudioEditUI* edit, bool back, bool extend);
  // The "my_caret_pos_change" handler; true when the caret or selection moved. The keys pass
  // a tag as one unit, both ways; a click lands behind it.
  static bool ApplyCaretRule(CTextToAudioEditUI* edit);
  // The "textchanged" handler; true when nested tags were removed. The replacement joins the
  // user's own step and sends no change note, so it cannot start another clean-up.
  static bool RemoveNestedTags(DuiLib::CRichEditUI* edit);
  // The selection [start, end) replaced by the tag, the caret after it; an empty editor takes
  // the tag at 0. A tag that would take the text past the editor's limit stays out; false then,
  // and no "maxtext": that note says a paste was cut, and nothing of the tag went in.
  static bool InsertTag(DuiLib::CRichEditUI* edit, long start, long end, const wchar_t* tag);
  // The text and selection of a rule applied to the editor.
  static void Apply(DuiLib::CRichEditUI* edit, const MarkupEdit& change);
};
