/*
 * Connects the markup rules to a live editor. Each hook reads the text as UTF-16 and the
 * selection, asks a rule or the nested-tag clean-up for a result, and writes it back only if
 * something is to change. Install makes KeyFilter the editor's message filter, which routes the
 * arrow and erase keys to the hooks here.
 */
#include "tts/MarkupEditorHooks.h"

#include "duilib/UIRichEdit.h"
#include "platform/Unicode.h"
#include "tts/SpeechMarkup.h"
#include "tts/TextToAudioEditUI.h"

#include <algorithm>

using namespace DuiLib;

namespace {

std::u16string EditorText(CRichEditUI* edit) { return platform::WideToUtf16(edit->GetText()); }

}  // namespace

void CMarkupEditorHooks::Install(CTextToAudioEditUI* edit) {
  if (!edit) return;
  for (DWORD code : {0x5BU, 0x5DU, 0x3CU, 0x3EU}) edit->_swallowKeys[code] = true;
  edit->_msgFilter = &CMarkupEditorHooks::KeyFilter;
  edit->_msgFilterParam = edit;
}

LRESULT CMarkupEditorHooks::KeyFilter(UINT uMsg, WPARAM wParam, LPARAM lParam, bool* bHandled,
                                      void* param) {
  // The return value is 0 on each path; a consumed key is reported through bHandled alone.
  if (uMsg != WM_KEYDOWN || !param) return 0;
  if (wParam == VK_LEFT || wParam == VK_RIGHT) {
    const bool extend = (KeyStateOf(lParam) & MK_SHIFT) != 0;
    if (StepOverTag(static_cast<CTextToAudioEditUI*>(param), wParam == VK_LEFT, extend) &&
        bHandled) {
      *bHandled = true;
    }
    return 0;
  }
  if (wParam != VK_BACK && wParam != VK_DELETE) return 0;
  auto* edit = static_cast<CRichEditUI*>(param);
  // Only erasing is barred in a read-only editor; the arrow keys above still step over tags there.
  if (edit->IsReadOnly()) return 0;
  if (HandleEraseKey(edit, wParam == VK_BACK) && bHandled) *bHandled = true;
  return 0;
}

bool CMarkupEditorHooks::HandleEraseKey(CRichEditUI* edit, bool isBackspace) {
  long start = 0;
  long end = 0;
  edit->GetSel(start, end);
  const MarkupEdit change = ApplyEraseKey(EditorText(edit), start, end, isBackspace);
  if (!change.handled) return false;
  Apply(edit, change);
  return true;
}

bool CMarkupEditorHooks::StepOverTag(CTextToAudioEditUI* edit, bool back, bool extend) {
  long anchor = 0;
  long caret = 0;
  edit->GetAnchorAndCaret(anchor, caret);
  // The `::` picks the free rule function, which the member of the same name would otherwise hide.
  const MarkupEdit change = ::StepOverTag(EditorText(edit), anchor, caret, back, extend);
  if (!change.handled) return false;
  edit->SetSel(change.selStart, change.selEnd);
  return true;
}

bool CMarkupEditorHooks::ApplyCaretRule(CTextToAudioEditUI* edit) {
  long anchor = 0;
  long caret = 0;
  edit->GetAnchorAndCaret(anchor, caret);
  const MarkupEdit change = ::ApplyCaretRule(EditorText(edit), anchor, caret, edit->GetCaretMove());
  if (!change.handled) return false;
  edit->SetSel(change.selStart, change.selEnd);
  return true;
}

bool CMarkupEditorHooks::RemoveNestedTags(CRichEditUI* edit) {
  const std::wstring text = edit->GetText();
  const std::wstring cleaned = RemoveNestedMarkup(text);
  // Unchanged text is not set again, so the selection survives.
  if (cleaned == text) return false;
  long start = 0;
  long end = 0;
  edit->GetSel(start, end);
  edit->SetText(cleaned.c_str(), false);
  // The caret stays where the user left it, moved back by what went before it.
  const long removed =
      static_cast<long>(platform::Utf16Length(text) - platform::Utf16Length(cleaned));
  // Lengths are counted in UTF-16 units to match GetSel. With the selection ending at 10 and 3
  // units removed, the caret lands at 7; any selection collapses.
  const long caret = std::max(0L, end - removed);
  edit->SetSel(caret, caret);
  return true;
}

bool CMarkupEditorHooks::InsertTag(CRichEditUI* edit, long start, long end, const wchar_t* tag) {
  const MarkupEdit change = InsertMarkupTag(EditorText(edit), start, end,
                                            platform::WideToUtf16(tag), edit->GetLimitText());
  if (!change.handled) return false;
  Apply(edit, change);
  return true;
}

void CMarkupEditorHooks::Apply(CRichEditUI* edit, const MarkupEdit& change) {
  // Text first: the selection is given in positions of the new text.
  if (change.textChanged) edit->SetText(platform::Utf16ToWide(change.text).c_str(), true);
  edit->SetSel(change.selStart, change.selEnd);
}
