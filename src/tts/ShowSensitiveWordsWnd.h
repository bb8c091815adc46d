#pragma once

#include <string>

#include "ui/BasePopWnd.h"

// The modal window of the sensitive-word check: the text with every listed word in red above an
// editable copy. "btn_ok" hands back the edited copy; leaving it any other way hands back
// nothing, so the editor stays as it was.
class CShowSensitiveWordsWnd : public BasePopWnd {
 public:
  CShowSensitiveWordsWnd();
  ~CShowSensitiveWordsWnd() override;

  // The window manager's entry point: false while one is open; the text is replaced by the
  // window's answer.
  static bool Open(std::wstring& text, const std::wstring& marked);

  void SetTexts(const std::wstring& marked, const std::wstring& text);
  std::wstring GetText() const { return _resultText; }

 protected:
  void InitWindow() override;

 private:
  bool OnNotify(void* param);

  std::wstring _displayText;
  std::wstring _resultText;
};
