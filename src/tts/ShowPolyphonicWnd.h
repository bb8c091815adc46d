#pragma once

#include <string>

#include "tts/PolyphonicChoice.h"
#include "ui/BasePopWnd.h"

namespace DuiLib {
class CTextUI;
}

// The modal window in which the user picks how the polyphonic characters of the editor's text
// are read: each such character is a red link; a click opens a bubble of its readings under it,
// and a choice rewrites that one link. "btn_ok" hands back the text with a reading tag after
// every character that has one; leaving it any other way hands back nothing.
class CShowPolyphonicWnd : public BasePopWnd {
 public:
  CShowPolyphonicWnd();
  ~CShowPolyphonicWnd() override;

  // The window manager's entry point: false while one is open.
  static bool Open(std::wstring& text, DuiLib::HWND parent, const std::wstring& display);

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  void SetDisplayText(const std::wstring& display) { _displayText = display; }
  const std::wstring& GetDisplayText() const { return _displayText; }
  std::wstring GetText() const { return _resultText; }

  // A click on the link of this index (as the text control reports it); chosen from the
  // keyboard, the keys go on in the bubble it opens.
  void OnLinkClicked(int index, bool fromKeyboard = false);
  // A choice in the open bubble: a reading as listed, or empty for "取消".
  void ChooseReading(const std::wstring& reading);
  bool IsBubbleShown() const;

 protected:
  void InitWindow() override;
  // Escape closes an open bubble first, and the keys go back to its character.
  bool OnEscape() override;

 private:
  bool OnNotify(void* param);
  bool OnBubbleEvent(void* param);
  bool OnChoiceNotify(void* param);
  void RefreshText();
  void ShowReadingTip(bool fromKeyboard);
  void HideReadingTip();

  std::wstring _displayText;
  std::wstring _resultText;
  ReadingLink _link;
  DuiLib::RECT _linkRect{};
  DuiLib::CTextUI* _text = nullptr;
};
