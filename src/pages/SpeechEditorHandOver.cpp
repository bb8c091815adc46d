#include "pages/SpeechEditorHandOver.h"

#include "base/SharedRecords.h"
#include "pages/MainWnd.h"
#include "tts/PageTextToAudio.h"
#include "ui/PageShell.h"
#include "ui/UIMgr.h"

bool HandTextToSpeechEditor(const std::wstring& text) {
  if (text.empty()) return false;
  auto* main = dynamic_cast<MainWnd*>(UIMgr::Instance().GetMainWnd().get());
  auto* page = main ? dynamic_cast<CPageTextToAudio*>(main->GetPageOfTool(PAGE_KIND_TEXT_TO_AUDIO))
                    : nullptr;
  if (!page) return false;
  CTtsEditorController& editor = page->Controller();
  const std::wstring current = editor.GetText();
  if (!current.empty() && current != text) {
    MsgBoxParam box;
    box.title = L"温馨提示";
    box.text = L"智能配音的编辑框里已有文字，要用识别出的文字替换它吗？";
    box.iconKind = 2;
    box.showCancel = 1;
    box.okText = L"替换";
    if (GetPageShell().ShowMsgBox(main->GetHWND(), box) != 0) return false;
  }
  editor.SetText(text, true);
  page->SelectInputTab(0);
  main->SelectTool(PAGE_KIND_TEXT_TO_AUDIO);
  // The button that sent the text went with its page: the keys follow the text, rather than
  // drifting to the first stop of the page shown (its tab), where a letter typed is lost.
  editor.GiveKeysToEditor();
  return true;
}
