#include "ui/FeedbackWnd.h"

#include "base/Encoding.h"
#include "base/Logger.h"
#include "duilib/UIDelegate.h"
#include "duilib/UIEdit.h"
#include "duilib/UIRichEdit.h"
#include "logicmgr/LogicMgr.h"
#include "ui/TextLimitNotice.h"
#include "ui/UIMgr.h"

namespace {

// The sending thread only sets the answer; the window looks at it on its own thread.
constexpr DuiLib::UINT_PTR kAnswerTimer = 1;
constexpr DuiLib::UINT kAnswerPollMs = 50;
// The most the counter allows, in UTF-16 code units as the editor counts them.
constexpr int kContentLimit = 500;

CFeedbackWnd::Sender& SenderHook() {
  static CFeedbackWnd::Sender sender;
  return sender;
}

}  // namespace

void CFeedbackWnd::SetSender(Sender sender) { SenderHook() = std::move(sender); }

CFeedbackWnd::CFeedbackWnd() {
  SetClassAndTitle(L"FeedbackWnd007", L"问题反馈");
  _defaultButton = L"btn_save";
  _skinPath = L"FeedbackWnd/FeedbackWnd.xml";
  _style = 0x80000080;
  _showMode = 1;
}

CFeedbackWnd::~CFeedbackWnd() = default;

std::wstring CFeedbackWnd::CounterText(const std::wstring& content) {
  int units = 0;
  for (wchar_t c : content) units += static_cast<uint32_t>(c) > 0xFFFF ? 2 : 1;
  return std::to_wstring(units) + L" / " + std::to_wstring(kContentLimit);
}

void CFeedbackWnd::InitWindow() {
  BasePopWnd::InitWindow();
  if (DuiLib::CControlUI* cancel = _pm.FindControl(L"btn_cancel")) {
    cancel->OnNotify +=
        DuiLib::MakeDelegate(static_cast<BasePopWnd*>(this), &BasePopWnd::OnCloseButton);
  }
  if (DuiLib::CControlUI* save = _pm.FindControl(L"btn_save")) {
    save->OnNotify += DuiLib::MakeDelegate(this, &CFeedbackWnd::OnSubmitClick);
  }
  _content = dynamic_cast<DuiLib::CRichEditUI*>(_pm.FindControl(L"richedit_content"));
  if (_content) {
    // The text stops where the counter says it ends, rather than go on past "500 / 500" and be
    // sent whole.
    _content->SetLimitText(kContentLimit);
    _content->OnNotify += DuiLib::MakeDelegate(this, &CFeedbackWnd::OnContentNotify);
  }
  _contact = dynamic_cast<DuiLib::CEditUI*>(_pm.FindControl(L"edit_contact"));
}

bool CFeedbackWnd::OnContentNotify(void* param) {
  const auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  if (msg && msg->sType == L"maxtext") {
    // The counter alone would not tell that the end of the paste is missing.
    UIMgr::Instance().ShowToast(TextLimitNotice(kContentLimit), "", GetHWND(), 0);
    return true;
  }
  if (!msg || msg->sType != DUI_MSGTYPE_TEXTCHANGED || !_content) return true;
  if (DuiLib::CControlUI* counter = _pm.FindControl(L"lbl_text_len")) {
    counter->SetText(CounterText(std::wstring(_content->GetText())).c_str());
  }
  return true;
}

bool CFeedbackWnd::OnSubmitClick(void* param) {
  const auto* msg = static_cast<DuiLib::TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK || _sending || _isClosing) return true;
  const std::wstring content = _content ? std::wstring(_content->GetText()) : std::wstring();
  const std::wstring contact = _contact ? std::wstring(_contact->GetText()) : std::wstring();
  if (content.empty()) {
    UIMgr::Instance().ShowToast(L"请输入您要反馈的内容", "", GetHWND(), 0);
    _pm.Navigator().HandKeysTo(_content, msg->bFromKeyboard);
    return true;
  }
  if (contact.empty()) {
    UIMgr::Instance().ShowToast(L"请输入您的联系方式", "", GetHWND(), 0);
    _pm.Navigator().HandKeysTo(_contact, msg->bFromKeyboard);
    return true;
  }
  // The service answers before the window lets go of the text: a report that does not get
  // through stays here for another try instead of vanishing with the window.
  _sending = true;
  ShowBusyToast(L"正在提交...");
  auto answer = std::make_shared<std::atomic<int>>(0);
  _answer = answer;
  auto done = [answer](bool sent) { answer->store(sent ? 1 : 2); };
  SetTimer(kAnswerTimer, kAnswerPollMs);
  const std::string utf8Content = WideToUtf8(content);
  const std::string utf8Contact = WideToUtf8(contact);
  if (SenderHook()) {
    SenderHook()(utf8Content, utf8Contact, done);
  } else {
    LogicMgr::Instance().CommitFeedback(utf8Content, utf8Contact, done);
  }
  return true;
}

DuiLib::LRESULT CFeedbackWnd::OnTimer(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                      DuiLib::LPARAM lParam, bool& handled) {
  if (wParam != kAnswerTimer) return BasePopWnd::OnTimer(uMsg, wParam, lParam, handled);
  handled = true;
  const int answer = _answer ? _answer->load() : 0;
  if (answer == 0) return 0;
  KillTimer(kAnswerTimer);
  _answer.reset();
  OnSent(answer == 1);
  return 0;
}

void CFeedbackWnd::OnSent(bool sent) {
  _sending = false;
  HideBusyToast();
  if (!sent) {
    LOG_WARN(L"the feedback did not reach the service; the text stays for another try");
    UIMgr::Instance().ShowToast(L"提交失败，请检查网络后重试", "", GetHWND(), 0);
    return;
  }
  const DuiLib::HWND owner = GetOwner();
  ClosePopup(1);
  UIMgr::Instance().ShowToast(L"提交成功，感谢您的反馈！", "", owner, 0);
}
