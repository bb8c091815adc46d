/*
 * Moves a progress bar either by values the owner pushes through SetProgressValue or by a timer
 * that counts steps up to a limit. InitWindow decides whether that timer starts and whether the
 * open button shows, so SetAutoAdvance and SetOpenPath have to come before the window is built.
 * The closable flag is applied again at each SetActionText and each timer step.
 */
#include "ui/ComonProgressWnd.h"

#include "duilib/UIDelegate.h"
#include "duilib/UILabel.h"
#include "duilib/UIProgress.h"
#include "duilib/UITabLayout.h"
#include "ui/PageShell.h"

CComonProgressWnd::CComonProgressWnd(const std::wstring& actionText) : _actionText(actionText) {
  SetClassAndTitle(L"ProgressWndClass007", L"ProgressWnd007");
  _skinPath = L"ProgressWnd/ProgressWnd.xml";
  _style = 0x80000080;
  _showMode = 1;
}

std::wstring CComonProgressWnd::MakeActionText(const std::wstring& text) {
  // One opening font or colour tag anywhere, in either case, is enough for the text to be returned
  // unchanged; otherwise it gets both wrappers.
  for (const wchar_t* tag : {L"<f", L"<c", L"<F", L"<C"}) {
    if (text.find(tag) != std::wstring::npos) return text;
  }
  return L"<f 1><c #2c2c2c>" + text + L"</c></f>";
}

void CComonProgressWnd::InitWindow() {
  BasePopWnd::InitWindow();
  for (const wchar_t* name :
       {L"btn_ok_ask", L"btn_ok_suc", L"btn_cancel_ask", L"btn_cancel_failed"}) {
    if (DuiLib::CControlUI* button = _pm.FindControl(name)) {
      button->OnNotify +=
          DuiLib::MakeDelegate(static_cast<BasePopWnd*>(this), &BasePopWnd::OnCloseButton);
    }
  }
  _closeButton = _pm.FindControl(L"btn_close");
  _openButton = _pm.FindControl(L"btn_open");
  _progress = dynamic_cast<DuiLib::CProgressUI*>(_pm.FindControl(L"pro_action"));
  _pages = dynamic_cast<DuiLib::CTabLayoutUI*>(_pm.FindControl(L"tab"));
  if (_openButton)
    _openButton->OnNotify += DuiLib::MakeDelegate(this, &CComonProgressWnd::OnOpenClick);
  // The interval defaults to 0, so auto-advance starts only with a positive one.
  if (_autoAdvance && _stepInterval > 0)
    SetTimer(kStepTimer, static_cast<DuiLib::UINT>(_stepInterval));
  // Has to follow the lookups above: it uses _pages and _closeButton, which are null before them.
  SetActionText(_actionText);
  if (_openButton) _openButton->SetVisible(!_openPath.empty());
}

void CComonProgressWnd::ShowActionText(const std::wstring& text) {
  auto* action = dynamic_cast<DuiLib::CLabelUI*>(_pm.FindControl(L"lb_action"));
  // An empty text keeps the label and file name as they are, though SetActionText still switches
  // the page and applies the closable flag.
  if (!action || text.empty()) return;
  action->SetShowHtml(true);
  action->SetFixedWidth(370);
  action->SetText(MakeActionText(DuiLib::CPaintManagerUI::ReplaceProductName(text)).c_str());
  action->SetVisible(true);
  if (DuiLib::CControlUI* file = _pm.FindControl(L"lb_filename")) file->SetVisible(false);
}

void CComonProgressWnd::SetActionText(const std::wstring& text) {
  ShowActionText(text);
  if (_pages) _pages->SelectItem(1, false);
  if (_closeButton) _closeButton->SetVisible(_closable);
  // Disabling the whole window blocks mouse and keyboard input to it, while the owner's calls
  // still update it.
  DuiLib::EnableWindow(GetHWND(), _closable);
}

void CComonProgressWnd::ShowFileName(const std::wstring& text) {
  // Narrows the label from 370 to 270 so that the file name's 100 fits in the same width; the next
  // ShowActionText undoes this.
  if (DuiLib::CControlUI* action = _pm.FindControl(L"lb_action")) action->SetFixedWidth(270);
  if (DuiLib::CControlUI* file = _pm.FindControl(L"lb_filename")) {
    file->SetFixedWidth(100);
    file->SetText(text.c_str());
    file->SetVisible(true);
  }
}

void CComonProgressWnd::SetProgressValue(int percent) {
  if (_progress) _progress->SetValue(percent);
}

DuiLib::LRESULT CComonProgressWnd::HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                                 DuiLib::LPARAM lParam) {
  if (uMsg == DuiLib::WM_TIMER && wParam == kStepTimer) {
    ++_step;
    // The step that reaches the limit is still drawn: with the default 98, the 98th tick stops the
    // timer and leaves the bar at 98.
    if (_step >= _stepLimit) KillTimer(kStepTimer);
    if (_progress) _progress->SetValue(_step);
    DuiLib::EnableWindow(GetHWND(), _closable);
    return 0;
  }
  return BasePopWnd::HandleMessage(uMsg, wParam, lParam);
}

bool CComonProgressWnd::OnOpenClick(void* param) {
  const auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK || _isClosing) return true;
  GetPageShell().OpenPath(_openPath);
  BasePopWnd::ClosePopup(1);
  return true;
}
