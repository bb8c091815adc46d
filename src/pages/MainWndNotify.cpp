// The window's answers to its controls: the title bar's buttons by name, and the QR panels,
// which the pointer opens by resting on their buttons, and a click, a tap or a key by pressing
// them.
#include "pages/MainWnd.h"

#include "duilib/UIManager.h"
#include "pages/MainWndLinks.h"
#include "pages/MainWndUserArea.h"
#include "ui/ServiceLinks.h"

#include <QCursor>
#include <QWidget>

using namespace DuiLib;

// The customer service's, then the phone app's (shown in one channel only).
const MainWnd::QrPanel MainWnd::kQrPanels[] = {
    {L"ver_show_service_qrcode", L"btn_online_service", &GetWechatQrcodePath},
    {L"ver_show_qrcode", L"btn_phone_clietn_download", &GetPhoneSetupQrcodePath},
};

void MainWnd::BindQrPanel(const QrPanel& qr) {
  for (const wchar_t* name : {qr.panel, qr.button}) {
    CControlUI* c = Find(name);
    if (!c) continue;
    const bool button = name == qr.button;
    c->OnEvent += [this, &qr, button](void* p) {
      auto* e = static_cast<TEventUI*>(p);
      if (e->Type == UIEVENT_MOUSEENTER || e->Type == UIEVENT_MOUSELEAVE) {
        _userArea->OnQrMouse(qr.panel, qr.button,
                             e->Type == UIEVENT_MOUSEENTER && e->pSender == Find(qr.button),
                             qr.image(_host.GetChannel()));
      } else if (e->Type == UIEVENT_KILLFOCUS && button) {
        // The keys leaving the button close its panel as the pointer leaving it does.
        _userArea->OnQrMouse(qr.panel, qr.button, false, {});
      }
      return true;
    };
  }
}

void MainWnd::OnQrButton(TNotifyUI& msg) {
  for (const QrPanel& qr : kQrPanels) {
    if (msg.pSender != Find(qr.button)) continue;
    if (msg.bFromKeyboard) {
      _userArea->ToggleQrPanel(qr.panel, qr.button, qr.image(_host.GetChannel()));
    } else {
      _userArea->ClickQrButton(qr.panel, qr.button, qr.image(_host.GetChannel()));
    }
  }
}

bool MainWnd::OnEscape() {
  bool hidden = false;
  for (const QrPanel& qr : kQrPanels) hidden = _userArea->HideQrPanel(qr.panel) || hidden;
  return hidden || BaseWnd::OnEscape();
}

const MainWnd::ClickRoute MainWnd::kClickRoutes[] = {
    {L"btn_min", [](MainWnd& w, TNotifyUI&) { w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE); }},
    {L"btn_max", [](MainWnd& w, TNotifyUI&) { w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE); }},
    {L"btn_restore", [](MainWnd& w, TNotifyUI&) { w.SendMessage(WM_SYSCOMMAND, SC_RESTORE); }},
    {L"btn_close", [](MainWnd& w, TNotifyUI&) { w.OnCloseButton(); }},
    {L"btn_setting", [](MainWnd& w, TNotifyUI& msg) { w.OnSettingButton(msg); }},
    {L"btn_feedback", [](MainWnd& w, TNotifyUI&) { w._host.ShowFeedbackWnd(); }},
    {L"btn_user_login", [](MainWnd& w, TNotifyUI&) { w._host.ShowLoginWnd(w.GetHWND()); }},
    {L"btn_user_center", [](MainWnd& w, TNotifyUI&) { w._host.ShowAboutWnd(0); }},
    {L"btn_official_web",
     [](MainWnd& w, TNotifyUI&) { w.OpenAddress(GetOfficialUrl(w._host.GetChannel())); }},
    {L"btn_return1", [](MainWnd& w, TNotifyUI& msg) { w.OnReturnButton(msg.bFromKeyboard); }},
    {L"btn_go_taskcenter", [](MainWnd& w, TNotifyUI&) { w.OnGoTaskCenterButton(); }},
    {L"btn_adv_menu",
     [](MainWnd& w, TNotifyUI& msg) { w.OpenAddress(msg.pSender->GetUserData().GetData()); }},
    {L"btn_go_adv",
     [](MainWnd& w, TNotifyUI& msg) {
       if (CControlUI* adv = w.Find(L"hor_show_adv")) adv->SetVisible(false);
       w.OpenAddress(msg.pSender->GetUserData().GetData());
     }},
    {L"btn_close_adv3",
     [](MainWnd& w, TNotifyUI&) {
       if (CControlUI* adv = w.Find(L"hor_show_adv")) adv->SetVisible(false);
     }},
    // The pointer opens a QR panel by resting on its button; a click, a tap or a key toggles it.
    {L"btn_online_service", [](MainWnd& w, TNotifyUI& msg) { w.OnQrButton(msg); }},
    {L"btn_phone_clietn_download", [](MainWnd& w, TNotifyUI& msg) { w.OnQrButton(msg); }},
};

void MainWnd::Notify(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (!sender) return;
  const std::wstring type = msg.sType.GetData();
  if (type == DUI_MSGTYPE_CLICK) {
    const std::wstring name = sender->GetName().GetData();
    for (const ClickRoute& route : kClickRoutes) {
      if (name == route.name) route.handle(*this, msg);
    }
    return;
  }
  if (type == DUI_MSGTYPE_TABSELECT && sender == _tabBody) {
    OnTabSelect(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
    return;
  }
  if (type == DUI_MSGTYPE_SELECTCHANGED && _group && sender == _group->GetFolderButton()) {
    _tree->OnFolderChanged(&msg);
    return;
  }
  OnTreeNotify(msg, type);
}

void MainWnd::OnSettingButton(TNotifyUI& msg) {
  // A click opens the menu at the pointer; a key, under the button it pressed.
  QPoint p = QCursor::pos();
  if (msg.bFromKeyboard) {
    const RECT rc = msg.pSender->GetPos();
    p = GetHWND()->mapToGlobal(QPoint(rc.left, rc.bottom));
  }
  _host.ShowConfigMenu(GetHWND(), {p.x(), p.y()}, msg.bFromKeyboard);
}

void MainWnd::OnReturnButton(bool fromKeyboard) {
  if (_memory.previousTool >= 0) SelectTool(static_cast<unsigned>(_memory.previousTool));
  // The button hides itself; the keys belong to the page it led back to, not to the
  // header's next button.
  _pm.Navigator().HandKeysTo(_tabBody, fromKeyboard);
}

void MainWnd::OnGoTaskCenterButton() {
  if (CControlUI* tip = Find(L"ctrl_go_taskcenter_tip")) tip->SetVisible(false);
  SelectTool(MainWndRules::kTaskCenterTool);
  _host.ShowAllTaskTypes();
}
