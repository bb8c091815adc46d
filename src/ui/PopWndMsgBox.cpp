/*
 * Shows a message box sized to its text and reports how it was answered. ShowOn stores the title,
 * text and options and opens the pop-up; InitWindow fills the controls, measures the text, cuts it
 * when the screen is too low and sets the window height. The button handlers go through Answer,
 * which saves the check box state and the result before closing. Button texts and the check box
 * must be set before ShowOn, since InitWindow reads them.
 */
#include "ui/PopWndMsgBox.h"

#include "duilib/UICheckBox.h"
#include "duilib/UIDelegate.h"
#include "duilib/UIRender.h"
#include "duilib/UIText.h"

#include <vector>

using namespace DuiLib;

namespace {

// The text column of the 420-pixel box.
constexpr int kBoxWidth = 420;
constexpr int kTextWidth = 380;

// Looks only for the start of a font or colour tag, so plain text such as "{file}" counts as
// markup too.
bool HasMarkup(const std::wstring& text) {
  for (const wchar_t* tag : {L"{f", L"{c", L"{F", L"{C"}) {
    if (text.find(tag) != std::wstring::npos) return true;
  }
  return false;
}

}  // namespace

CPopWndMsgBox::CPopWndMsgBox() {
  SetClassAndTitle(L"MsgBoxClass", L"MsgBox");
  _defaultButton = L"OK_Button";
  _skinPath = L"WndMsgBox\\MsgWnd.xml";
  _style = 0x80000080;
  _showMode = 1;
}

// Pass the raw text, not an earlier result: for variant 3 the added tags would be taken for the
// caller's markup and switch the box to left alignment.
CPopWndMsgBox::DisplayText CPopWndMsgBox::MakeDisplayText(int variant, const std::wstring& text) {
  if (variant != 3) return {text, false};
  if (HasMarkup(text)) return {text, true};
  // The opener closes with ">" on purpose: the rich-text reader takes either closer.
  return {L"{f 0>{c #5e5e5e}" + text + L"{/c}{/f}", false};
}

std::wstring CPopWndMsgBox::CutToHeight(const std::wstring& text, int maxHeight,
                                        const std::function<int(const std::wstring&)>& heightOf) {
  if (heightOf(text) <= maxHeight) return text;
  // Places to cut: never inside a "{...}" tag of the caller's markup.
  std::vector<std::size_t> cuts;
  bool inTag = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // For "ab{c}d" the cuts are 0, 1, 2 and 5: before the tag or after it, not within it.
    if (!inTag) cuts.push_back(i);
    if (text[i] == L'{') inTag = true;
    if (text[i] == L'}') inTag = false;
  }
  const auto cutAt = [&text](std::size_t at) {
    std::wstring cut = text.substr(0, at);
    // Trailing blanks and line breaks go first, so the ellipsis follows the last visible character
    // instead of taking a line of its own.
    while (!cut.empty() && (cut.back() == L' ' || cut.back() == L'\n' || cut.back() == L'\r')) {
      cut.pop_back();
    }
    return cut + L"\u2026";
  };
  // The text grows taller with each character it keeps: the longest start that fits.
  std::size_t fits = 0;
  std::size_t low = 1;
  std::size_t high = cuts.size();
  // Binary search over the cuts. With 8 cuts of which 5 is the last that fits, it tries 4 (fits),
  // 6 (too tall) and 5 (fits). Cut 0 is not measured: it is the fallback, a lone ellipsis, even if
  // that is too tall.
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (heightOf(cutAt(cuts[mid])) <= maxHeight) {
      fits = mid;
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return cutAt(cuts.empty() ? 0 : cuts[fits]);
}

int CPopWndMsgBox::BoxHeight(int textHeight, bool checkShown, bool iconShown, bool titleShown) {
  // A 60-pixel text with check box and title but no icon gives 60 + 128 + 34 + 30 = 252.
  return textHeight + 128 + (checkShown ? 34 : 0) + (iconShown ? 78 : 0) + (titleShown ? 30 : 0);
}

const wchar_t* CPopWndMsgBox::IconImage(int icon) {
  switch (icon) {
    case 1:
      return L"WndMsgBox\\error.png";
    case 2:
      return L"WndMsgBox\\ask.png";
    case 3:
      return L"WndMsgBox\\ok.png";
    default:
      return nullptr;
  }
}

int CPopWndMsgBox::ShowOn(const std::wstring& title, HWND parent, const std::wstring& text,
                          int icon, int showCancel) {
  _boxTitle = CPaintManagerUI::ReplaceProductName(title);
  _text = CPaintManagerUI::ReplaceProductName(text);
  _icon = icon;
  _showCancel = showCancel;
  ShowPopupCentered(parent, 1);
  return _result;
}

void CPopWndMsgBox::InitWindow() {
  BasePopWnd::InitWindow();
  bool titleShown = false;
  if (CControlUI* title = _pm.FindControl(L"lbl_title"); title && !_boxTitle.empty()) {
    title->SetText(_boxTitle.c_str());
    title->SetVisible(true);
    if (CControlUI* space = _pm.FindControl(L"ctl_title_space")) space->SetVisible(true);
    titleShown = true;
  }
  _textControl = dynamic_cast<CTextUI*>(_pm.FindControl(L"MsgInfo_Text"));
  if (_textControl) {
    _textControl->SetAttribute(L"replacetext", _replaceText ? L"true" : L"false");
    // A link in the text is only looked at: the box has nothing to open.
    _textControl->OnNotify += [this](void* param) {
      const auto* msg = static_cast<TNotifyUI*>(param);
      if (msg && msg->sType == DUI_MSGTYPE_LINK && _textControl) {
        (void)_textControl->GetLinkContent(static_cast<int>(msg->wParam));
      }
      return true;
    };
  }
  _iconControl = _pm.FindControl(L"ctrl_icon");
  _closeButton = _pm.FindControl(L"CloseButton");
  _okButton = _pm.FindControl(L"OK_Button");
  _cancelButton = _pm.FindControl(L"Cancel_Button");
  if (_closeButton) _closeButton->OnNotify += MakeDelegate(this, &CPopWndMsgBox::OnCloseClick);
  if (_okButton) {
    _okButton->OnNotify += MakeDelegate(this, &CPopWndMsgBox::OnOkClick);
    if (!_okText.empty()) _okButton->SetText(_okText.c_str());
  }
  if (_cancelButton) {
    _cancelButton->OnNotify += MakeDelegate(this, &CPopWndMsgBox::OnCancelClick);
    if (!_cancelText.empty()) _cancelButton->SetText(_cancelText.c_str());
  }
  bool checkShown = false;
  _checkBox = dynamic_cast<CCheckBoxUI*>(_pm.FindControl(L"checkbox"));
  if (_checkBox && !_checkText.empty()) {
    _checkBox->SetText(_checkText.c_str());
    const SIZE size =
        CRenderEngine::GetTextSize(&_pm, _checkText, _checkBox->GetFont(), DT_SINGLELINE, 0, false);
    const RECT pad = _checkBox->GetTextPadding();
    _checkBox->SetFixedWidth(static_cast<int>(size.cx) + pad.left + pad.right + 5);
    _checkBox->SetCheck(_checked, false);
    _checkBox->SetVisible(true);
    if (CControlUI* row = _pm.FindControl(L"hor_check_space")) row->SetVisible(true);
    checkShown = true;
  }
  if (_showCancel == 0) {
    if (_cancelButton) _cancelButton->SetVisible(false);
    if (CControlUI* space = _pm.FindControl(L"ctl_space")) space->SetVisible(false);
  }
  bool iconShown = false;
  // An unknown icon number or a skin without ctrl_icon hides the whole row, and iconShown then
  // keeps its 78 pixels out of the height.
  if (const wchar_t* image = IconImage(_icon); image && _iconControl) {
    _iconControl->SetBkImage(image);
    iconShown = true;
  } else if (CControlUI* row = _pm.FindControl(L"hor_icon")) {
    row->SetVisible(false);
  }
  if (!_textControl) return;
  // Measures the text as displayed, tags included, so callers hand in undecorated text.
  const auto measure = [this](const std::wstring& text) {
    return CRenderEngine::GetTextSize(&_pm, MakeDisplayText(_variant, text).text,
                                      _textControl->GetFont(), _textControl->GetTextStyle(),
                                      kTextWidth, true, true);
  };
  std::wstring text = _text;
  SIZE size = measure(text);
  // However long the text, the box fits the work area of its screen with its buttons on it:
  // the text is cut to the lines that fit.
  RECT monitor{};
  RECT work{};
  bool primary = false;
  const HWND owner = GetOwner();
  if (GetMonitorRects(owner && IsWindow(owner) ? owner : GetHWND(), monitor, work, primary)) {
    // A height of 0 gives everything but the text: on a work area 1040 high with only the icon
    // row, 1040 - 206 leaves 834 for text.
    const int tallest = work.Height() - BoxHeight(0, checkShown, iconShown, titleShown);
    if (size.cy > tallest) {
      text =
          CutToHeight(_text, tallest, [&measure](const std::wstring& t) { return measure(t).cy; });
      // The height and padding below must match the shortened text.
      size = measure(text);
    }
  }
  const DisplayText display = MakeDisplayText(_variant, text);
  MoveWindow(0, 0, kBoxWidth, BoxHeight(size.cy, checkShown, iconShown, titleShown), false, true);
  if (display.leftAligned) {
    _textControl->SetAttribute(L"align", L"left");
    // Centres the left-aligned block as a whole: text 300 wide gets (380 - 300) / 2 = 40 pixels on
    // each side.
    const int pad = (kTextWidth - static_cast<int>(size.cx)) / 2;
    _textControl->SetTextPadding(RECT{pad, 0, pad, 0});
  } else {
    _textControl->SetAttribute(L"align", L"center");
  }
  _textControl->SetFixedHeight(size.cy);
  _textControl->SetText(display.text.c_str());
}

bool CPopWndMsgBox::Answer(void* param, int result) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK) return true;
  // Read while the control still exists, so IsChecked can answer after the box has closed.
  if (_checkBox) _checked = _checkBox->GetCheck();
  _result = result;
  ClosePopup(1);
  return true;
}

void CPopWndMsgBox::Withdraw() {
  // A box on its way out has its answer (Esc, the exit closing every pop-up): it stands.
  if (!GetHWND() || IsClosing() || _result != kResultNone) return;
  _result = kResultWithdrawn;
  ClosePopup(1);
}

bool CPopWndMsgBox::OnCloseClick(void* param) { return Answer(param, kResultClose); }
bool CPopWndMsgBox::OnOkClick(void* param) { return Answer(param, kResultOk); }
bool CPopWndMsgBox::OnCancelClick(void* param) { return Answer(param, kResultCancel); }

bool CPopWndMsgBox::OnEscape() {
  // Only boxes that allow it close on Escape; the others wait for an answer.
  if (!_escClose) return false;
  // No result is set here, so a box shown for the first time returns kResultNone from ShowOn.
  ClosePopup(2);
  return true;
}
