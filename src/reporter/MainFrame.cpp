/*
 * Shows the reporter's window and runs the upload behind it. OnCreate builds the skin and finds
 * the buttons; a click goes through Notify to StartUpload, which hides the window and works on a
 * second thread. That thread posts kMsgUploadFinished, and HandleMessage then has OnUploadFinished
 * join it, close the window and restart the client if asked. _busy keeps a second click from
 * starting another upload meanwhile.
 */
#include "reporter/MainFrame.h"

#include "base/Logger.h"
#include "duilib/UIDlgBuilder.h"
#include "reporter/DialogBuilderCallbackEx.h"

using namespace DuiLib;

CMainFrame::CMainFrame(IReporterActions& actions) : _actions(actions) {
  // The shadow's image belongs to the client's skin, not to the reporter's.
  _shadowEnabled = false;
  _skinPath = L"Bravek.xml";
  SetClassAndTitle(L"BravekMainFrame", L"Qovi文字转语音错误上报程序");
}

// Destroying a std::thread that is still joinable would end the process; this covers a window that
// goes before OnUploadFinished has run.
CMainFrame::~CMainFrame() {
  if (_uploadThread.joinable()) _uploadThread.join();
}

bool CMainFrame::CreateFrame() {
  if (!CWindowWnd::Create(nullptr, _title.c_str(), WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0,
                          kWidth, kHeight)) {
    return false;
  }
  _isCreated = true;
  CenterWindow();
  ShowWindow(true);
  return true;
}

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
  handled = true;
  SetStyle(GetStyle() & ~WS_CAPTION);
  SetIcon(2);
  _pm.Init(GetHWND());
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  CControlUI* root = builder.Create(_skinPath.c_str(), nullptr, &callback, &_pm);
  if (root == nullptr) {
    LOG_ERROR(L"reporter: the skin %ls cannot be built", _skinPath.c_str());
    return -1;
  }
  _pm.AttachDialog(root);
  _pm.AddNotifier(this);
  _btnClose = static_cast<CButtonUI*>(_pm.FindControl(L"btn_close"));
  _btnOk = static_cast<CButtonUI*>(_pm.FindControl(L"btn_ok"));
  // The caption shows the window title, which carries the brand words of the channel.
  if (CControlUI* title = _pm.FindControl(L"lbl_title")) title->SetText(_title.c_str());
  _busy = false;
  _actions.ReportCrash();
  return 0;
}

LRESULT CMainFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = true;
  // The low four bits are used by the system itself and are masked off before comparing.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    LOG_INFO(L"reporter: closed without sending; the crash files stay");
    PostQuitMessage(0);
    return 0;
  }
  // Taken before the base call, which may change it, so the buttons are switched only on a real
  // change.
  const bool zoomed = IsZoomed();
  const LRESULT result = BaseWnd::OnSysCommand(uMsg, wParam, lParam, handled);
  if (zoomed != IsZoomed()) {
    CControlUI* maxButton = _pm.FindControl(L"maxbtn");
    CControlUI* restoreButton = _pm.FindControl(L"restorebtn");
    if (maxButton != nullptr) maxButton->SetVisible(!IsZoomed());
    if (restoreButton != nullptr) restoreButton->SetVisible(IsZoomed());
  }
  return result;
}

LRESULT CMainFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == kMsgUploadFinished) {
    OnUploadFinished(wParam == 0);
    return 0;
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

void CMainFrame::Notify(TNotifyUI& msg) {
  if (msg.sType != L"click" || _busy.load() || msg.pSender == nullptr) return;
  if (msg.pSender == _btnOk) {
    StartUpload(true);
  } else if (msg.pSender == _btnClose) {
    // Both buttons send the report; this one differs only in not starting the client again.
    StartUpload(false);
  }
}

void CMainFrame::StartUpload(bool restart) {
  // Set before the thread starts: assigning to _uploadThread while it is joinable would end the
  // process.
  _busy = true;
  ShowWindow(false);
  _uploadThread = std::thread([this, restart] {
    // The outcome is not looked at, so the window closes and a requested restart follows even when
    // sending failed.
    _actions.UploadCrashReport();
    PostMessage(kMsgUploadFinished, restart ? 0 : 1, 0);
  });
}

void CMainFrame::OnUploadFinished(bool restart) {
  if (_uploadThread.joinable()) _uploadThread.join();
  Close(1);
  if (restart) _actions.RestartClient();
  _busy = false;
  PostQuitMessage(1);
}
