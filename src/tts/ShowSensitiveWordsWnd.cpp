#include "tts/ShowSensitiveWordsWnd.h"

#include "duilib/UIManager.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UIText.h"
#include "tts/MarkupEditorHooks.h"
#include "tts/TextToAudioEditUI.h"
#include "ui/UIMgr.h"

#include <algorithm>

using namespace DuiLib;

namespace {

bool& ShowSensitiveWordsWndIsOpen() {
  static bool open = false;
  return open;
}

}  // namespace

CShowSensitiveWordsWnd::CShowSensitiveWordsWnd() {
  SetClassAndTitle(L"ShowPolyphonicWndClass", L"ShowSensitiveWordsWnd");
  _defaultButton = L"btn_ok";
  _skinPath = L"ShowSensitiveWordsWnd/ShowSensitiveWordsWnd.xml";
}

CShowSensitiveWordsWnd::~CShowSensitiveWordsWnd() = default;

bool CShowSensitiveWordsWnd::Open(std::wstring& text, const std::wstring& marked) {
  if (ShowSensitiveWordsWndIsOpen()) return false;
  ShowSensitiveWordsWndIsOpen() = true;
  auto wnd = std::make_unique<CShowSensitiveWordsWnd>();
  wnd->SetTexts(marked, text);
  wnd->ShowPopupCentered(nullptr, 1);
  text = wnd->GetText();
  ShowSensitiveWordsWndIsOpen() = false;
  return true;
}

void CShowSensitiveWordsWnd::SetTexts(const std::wstring& marked, const std::wstring& text) {
  _displayText = marked;
  _resultText = text;
}

void CShowSensitiveWordsWnd::InitWindow() {
  BasePopWnd::InitWindow();
  for (const wchar_t* name : {L"btn_ok", L"btn_cancel"}) {
    if (CControlUI* control = _pm.FindControl(name)) {
      control->OnNotify += MakeDelegate(this, &CShowSensitiveWordsWnd::OnNotify);
    }
  }
  if (auto* marked = dynamic_cast<CTextUI*>(_pm.FindControl(L"text_sensitive_words"))) {
    marked->SetText(_displayText.c_str());
    // Measured by the layout at the width it gets (no fixed height).
    marked->SetFixedHeight(0);
  }
  if (auto* edit = dynamic_cast<CRichEditUI*>(_pm.FindControl(L"richedit_text"))) {
    // The copy keeps the editor's markup rules: tags stay whole and cannot be typed half.
    if (auto* markup = dynamic_cast<CTextToAudioEditUI*>(edit)) CMarkupEditorHooks::Install(markup);
    edit->SetText(_resultText.c_str(), false);
    edit->EmptyUndoBuffer();
  }
  _resultText.clear();
}

bool CShowSensitiveWordsWnd::OnNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_CLICK) return true;
  if (msg->pSender->GetName() == L"btn_ok") {
    if (auto* edit = dynamic_cast<CRichEditUI*>(_pm.FindControl(L"richedit_text"))) {
      _resultText = edit->GetText().GetData();
    }
  }
  ClosePopup(1);
  return true;
}
