#pragma once

#include <functional>
#include <string>

#include "ui/BasePopWnd.h"

namespace DuiLib {
class CCheckBoxUI;
class CTextUI;
}  // namespace DuiLib

// The modal message box: optional title, a text, an optional icon, OK and Cancel, a close
// button and an optional check box. Its height follows the text.
class CPopWndMsgBox : public BasePopWnd {
 public:
  // Results of ShowOn.
  static constexpr int kResultClose = -1;
  static constexpr int kResultOk = 0;
  static constexpr int kResultCancel = 1;
  static constexpr int kResultNone = -100;
  // The question no longer applies (see Withdraw).
  static constexpr int kResultWithdrawn = -2;

  CPopWndMsgBox();

  int ShowOn(const std::wstring& title, DuiLib::HWND parent, const std::wstring& text, int icon,
             int showCancel);
  virtual int GetVariant() const { return _variant; }

  void SetEscClose(bool escClose) { _escClose = escClose; }
  void SetReplaceText(bool replace) { _replaceText = replace; }
  void SetButtonTexts(const std::wstring& okText, const std::wstring& cancelText) {
    _okText = okText;
    _cancelText = cancelText;
  }
  void SetCheckBox(const std::wstring& text, bool checked) {
    _checkText = text;
    _checked = checked;
  }
  bool IsChecked() const { return _checked; }
  // Closes an open box unanswered because what it asked about has gone.
  void Withdraw();
  int GetResult() const { return _result; }

  // The text as the box shows it, and whether it is laid out left-aligned (a caller's own
  // markup) rather than wrapped in the box's colour and centred.
  struct DisplayText {
    std::wstring text;
    bool leftAligned = false;
  };
  static DisplayText MakeDisplayText(int variant, const std::wstring& text);
  // Height of the box for a text block h pixels high and the optional rows shown.
  static int BoxHeight(int textHeight, bool checkShown, bool iconShown, bool titleShown);
  static const wchar_t* IconImage(int icon);
  // The text when heightOf finds it at most maxHeight high, else its longest start that is,
  // ended by an ellipsis; a caller's "{...}" markup is never cut inside a tag.
  static std::wstring CutToHeight(const std::wstring& text, int maxHeight,
                                  const std::function<int(const std::wstring&)>& heightOf);

 protected:
  bool OnEscape() override;
  void InitWindow() override;
  virtual bool OnCloseClick(void* param);
  virtual bool OnOkClick(void* param);
  virtual bool OnCancelClick(void* param);

  int _variant = 0;
  int _showCancel = 1;
  int _icon = 3;
  DuiLib::CCheckBoxUI* _checkBox = nullptr;
  DuiLib::CControlUI* _closeButton = nullptr;
  DuiLib::CControlUI* _okButton = nullptr;
  DuiLib::CControlUI* _cancelButton = nullptr;
  int _result = kResultNone;
  DuiLib::CTextUI* _textControl = nullptr;
  DuiLib::CControlUI* _iconControl = nullptr;
  bool _escClose = false;
  bool _checked = false;
  bool _replaceText = true;
  std::wstring _boxTitle;
  std::wstring _text;
  std::wstring _okText = L"确认";
  std::wstring _cancelText = L"取消";
  std::wstring _checkText;

 private:
  bool Answer(void* param, int result);
  void LayOut();
};
