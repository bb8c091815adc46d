/*
 * Starts the popup with the tray option and the checkbox set, reads both when btn_ok is clicked,
 * passes the choice on if the checkbox is on, and closes with result 1. Until that click the
 * choice stays kChoiceNone, which is what GetChoice gives after a cancel. The remember hook is one
 * static shared by all instances; while it is empty, ConfigMgr stores the choice.
 */
#include "ui/ClientCloseTipWnd.h"

#include "base/ConfigMgr.h"
#include "base/Logger.h"
#include "duilib/UICheckBox.h"
#include "duilib/UIDelegate.h"

namespace {

CClientCloseTipWnd::Remember& RememberHook() {
  static CClientCloseTipWnd::Remember hook;
  return hook;
}

}  // namespace

void CClientCloseTipWnd::SetRemember(Remember remember) { RememberHook() = std::move(remember); }

CClientCloseTipWnd::CClientCloseTipWnd() {
  SetClassAndTitle(L"ClientCloseTipWnd007", L"关闭提醒");
  _defaultButton = L"btn_ok";
  _skinPath = L"ClientCloseTipWnd/ClientCloseTipWnd.xml";
  _style = 0x80000080;
  _showMode = 1;
}

void CClientCloseTipWnd::InitWindow() {
  BasePopWnd::InitWindow();
  if (DuiLib::CControlUI* cancel = _pm.FindControl(L"btn_cancel")) {
    cancel->OnNotify +=
        DuiLib::MakeDelegate(static_cast<BasePopWnd*>(this), &BasePopWnd::OnCloseButton);
  }
  if (DuiLib::CControlUI* ok = _pm.FindControl(L"btn_ok")) {
    ok->OnNotify += DuiLib::MakeDelegate(this, &CClientCloseTipWnd::OnOkClick);
  }
  _minOption = dynamic_cast<DuiLib::COptionUI*>(_pm.FindControl(L"opt_min"));
  _exitOption = dynamic_cast<DuiLib::COptionUI*>(_pm.FindControl(L"opt_exit"));
  _checkBox = dynamic_cast<DuiLib::CCheckBoxUI*>(_pm.FindControl(L"checkbox"));
  if (_minOption) _minOption->Selected(true, false);
  if (_checkBox) _checkBox->SetCheck(true, false);
}

bool CClientCloseTipWnd::OnOkClick(void* param) {
  const auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK || _isClosing) return true;
  // Whatever is not a selected tray option counts as exit, so a skin without opt_min yields
  // kChoiceExit (2).
  _choice = _minOption && _minOption->IsSelected() ? kChoiceTray : kChoiceExit;
  if (_checkBox && _checkBox->GetCheck()) {
    const bool written =
        RememberHook() ? RememberHook()(_choice) : ConfigMgr::Instance().SetClosePer(_choice);
    // A failed write is only logged: the popup still closes and the choice holds for this time.
    if (!written) LOG_ERROR(L"the close choice %d could not be remembered", _choice);
  }
  ClosePopup(1);
  return true;
}
