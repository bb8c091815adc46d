#include "ui/UIMgr.h"

#include <algorithm>
#include <exception>

#include "base/BrandText.h"
#include "base/Logger.h"
#include "duilib/WndShadow.h"
#include "ui/ClientCloseTipWnd.h"
#include "ui/ComonProgressWnd.h"
#include "ui/FeedbackWnd.h"
#include "ui/MsgBoxWndA3.h"
#include "ui/ShowToastWnd.h"

using namespace DuiLib;

UIMgr& UIMgr::Instance() {
  // Never destroyed: the windows held here may not go after the application object, which
  // main's end destroys before any static object, nor after the windows' own records, made
  // after this object.
  static UIMgr* instance = new UIMgr();
  return *instance;
}

void UIMgr::SetMainWnd(std::shared_ptr<BaseWnd> mainWnd, std::function<void()> prepareExit) {
  _mainWnd = std::move(mainWnd);
  _prepareExit = std::move(prepareExit);
}

void UIMgr::AddPopWndMgr(BaseWnd* pWnd) {
  if (!pWnd || !IsWindow(pWnd->GetHWND())) return;
  // Win32 cut both texts at 255 characters; the log keeps that limit.
  const std::wstring text = pWnd->GetWindowText().substr(0, 255);
  const std::wstring cls = std::wstring(pWnd->GetWindowClassName()).substr(0, 255);
  LOG_INFO(L"UIMgr::AddPopWndMgr,pWnd==%p,hWnd=%p,wndname=%ls,wndclassname=%ls",
           static_cast<void*>(pWnd), static_cast<void*>(pWnd->GetHWND()), text.c_str(),
           cls.c_str());
  _popWnds.push_back(pWnd);
}

void UIMgr::RemoveWnd(BaseWnd* pWnd) {
  if (!pWnd) return;
  for (auto it = _popWnds.begin(); it != _popWnds.end();) {
    if (*it == nullptr) {
      it = _popWnds.erase(it);
      continue;
    }
    if (*it == pWnd) {
      LOG_INFO(L"RemoveWnd,pWnd=%p", static_cast<void*>(pWnd));
      _popWnds.erase(it);
      return;
    }
    ++it;
  }
}

void UIMgr::CloseAllWnd() {
  const std::vector<BaseWnd*> windows = _popWnds;
  for (BaseWnd* w : windows) {
    // An entry whose object is gone or whose window died is skipped, as is one that fails.
    if (!BaseWnd::IsLiveObject(w) || !IsWindow(w->GetHWND())) continue;
    try {
      w->CloseWindow(1);
    } catch (const std::exception& e) {
      LOG_ERROR(L"UIMgr::CloseAllWnd: closing a pop-up failed: %hs", e.what());
    }
  }
  _popWnds.clear();
  // Toasts and flying pictures are no pop-ups of the list, yet the program put them up and
  // must free them.
  BaseWnd::DestroySelfOwned();
}

void UIMgr::AddBrowserHostWnd(BasePopWnd* pWnd) {
  if (pWnd) _browserHostWnds.push_back(pWnd);
}

void UIMgr::RemoveBrowserHostWnd(BasePopWnd* pWnd) {
  auto it = std::find(_browserHostWnds.begin(), _browserHostWnds.end(), pWnd);
  if (it != _browserHostWnds.end()) _browserHostWnds.erase(it);
  if (_isExiting && _browserHostWnds.empty() && _prepareExit) _prepareExit();
}

HWND UIMgr::MainHwnd() const { return _mainWnd ? _mainWnd->GetHWND() : nullptr; }

int UIMgr::RunMsgBox(const MsgBoxRequest& request) {
  HWND parent = request.parent ? request.parent : MainHwnd();
  // A box asked for while another is open over the same window goes over that box, so the
  // user answers them one at a time and the first keeps its place.
  if (!_openMsgBoxes.empty()) {
    CPopWndMsgBox* last = _openMsgBoxes.back().box;
    if (last->GetHWND() && last->GetOwner() == parent) parent = last->GetHWND();
  }
  auto box = std::make_shared<CMsgBoxWndA3>();
  box->SetEscClose(true);
  box->SetReplaceText(true);
  if (request.okText && request.cancelText) {
    box->SetButtonTexts(*request.okText, *request.cancelText);
  }
  if (!request.checkText.empty()) {
    box->SetCheckBox(request.checkText, request.checked ? *request.checked : false);
  }
  _openMsgBoxes.push_back({box.get(), &request.withdrawWhen});
  const int result =
      box->ShowOn(request.title, parent, request.text, request.icon, request.showCancel);
  std::erase_if(_openMsgBoxes, [&box](const OpenMsgBox& open) { return open.box == box.get(); });
  if (request.checked && !request.checkText.empty()) *request.checked = box->IsChecked();
  return result;
}

int UIMgr::ShowMsgBox(const std::wstring& title, const std::wstring& text, int icon,
                      int showCancel) {
  return RunMsgBox(MsgBoxRequest(MainHwnd(), title, text, icon, showCancel));
}

int UIMgr::ShowMsgBoxOn(HWND parent, const std::wstring& title, const std::wstring& text, int icon,
                        int showCancel) {
  return RunMsgBox(MsgBoxRequest(parent, title, text, icon, showCancel));
}

int UIMgr::ShowMsgBoxEx(const MsgBoxParam& param, HWND parent, const std::wstring& checkText,
                        bool* checked) {
  MsgBoxRequest request(parent, param.title, param.text, param.iconKind, param.showCancel,
                        &param.okText, &param.cancelText);
  request.checkText = checkText;
  request.checked = checked;
  return RunMsgBox(request);
}

int UIMgr::ShowMsgBoxParam(const MsgBoxParam& param, HWND parent) {
  return RunMsgBox(MsgBoxRequest(parent, param.title, param.text, param.iconKind, param.showCancel,
                                 &param.okText, &param.cancelText));
}

bool UIMgr::ShowToast(const std::wstring& text, const std::string& tag, HWND parent,
                      int leftInset) {
  if (!parent) parent = MainHwnd();
  return CShowToastWnd::Raise(parent, text, tag, 3000, leftInset, 4) != nullptr;
}

std::wstring UIMgr::GetErrorCodeText(const std::wstring& text, int code) {
  switch (code) {
    case 0:
      return L"成功";
    case 1:
    case 0x4000001:
      return L"参数错误";
    case 0x1000000:
      return L"写文件出错";
    case 0x1000001:
      return L"数据库出错";
    case 0x1000002:
      return L"版本不匹配";
    case 0x1000003:
      return L"数据错误";
    case 0x2000000:
      return L"网络错误";
    case 0x2000001:
      return L"网络通信超时";
    case 0x2000002:
      return L"网络连接超时";
    case 0x4000000:
      return L"服务器错误";
    case 0x4000002:
      return L"校验错误";
    case -1:
      return text.empty() ? L"未知错误" : text;
    default:
      return text;
  }
}

bool UIMgr::ShowClientCloseTipWnd(int& choice) {
  choice = CClientCloseTipWnd::kChoiceNone;
  return ShowSingle(
      _closeTipWnd, nullptr, [](CClientCloseTipWnd&) {},
      [&choice](CClientCloseTipWnd& wnd) { choice = wnd.GetChoice(); });
}

bool UIMgr::ShowComonProgressWnd(const std::wstring& actionText) {
  if (_progressWnd) return false;
  _progressWnd = std::make_shared<CComonProgressWnd>(actionText);
  // The owner's result handlers reach the window through the getter while it runs; keep it
  // alive here even if they drop theirs.
  const std::shared_ptr<CComonProgressWnd> wnd = _progressWnd;
  wnd->ShowPopupCentered(nullptr, 1);
  _progressWnd.reset();
  return true;
}

bool UIMgr::ShowFeedbackWnd(HWND parent) {
  return ShowSingle(
      _feedbackWnd, parent, [](CFeedbackWnd&) {}, [](CFeedbackWnd&) {});
}

bool UIMgr::Init(void* instance, const std::string& channel) {
  CPaintManagerUI::SetInstance(instance);
  CWndShadow::Initialize(instance);
  CPaintManagerUI::SetReplaceProductNameCallback([channel](const CDuiString& text) {
    std::wstring replaced = text;
    ReplaceBrandWords(channel, "", replaced);
    return CDuiString(replaced);
  });
  const std::wstring package = std::wstring(CPaintManagerUI::GetInstancePath()) + L"Resource";
  const bool loaded = CPaintManagerUI::SetResourceZip(package.c_str());
  if (!loaded) LOG_ERROR(L"UIMgr::Init: the skin package %ls cannot be read", package.c_str());
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  return loaded;
}

void UIMgr::OnTaskEnded() {
  // A copy: a withdrawn box leaves the list when its loop returns, which may be at once.
  const std::vector<OpenMsgBox> open = _openMsgBoxes;
  for (const OpenMsgBox& entry : open) {
    if (*entry.withdrawWhen && (*entry.withdrawWhen)()) entry.box->Withdraw();
  }
}

bool UIMgr::ConfirmExitWithTasks(const std::function<bool()>& hasUnfinishedTask) {
  MsgBoxRequest request(
      MainHwnd(), L"", L"当前任务列表有未完成的任务，退出程序任务将自动终止，确定继续退出？", 2, 1);
  request.withdrawWhen = [&hasUnfinishedTask] { return hasUnfinishedTask && !hasUnfinishedTask(); };
  const int answer = RunMsgBox(request);
  return answer == CPopWndMsgBox::kResultOk || answer == CPopWndMsgBox::kResultWithdrawn;
}

void UIMgr::BeginExit() {
  SetExiting();
  CloseAllWnd();
  if (!_browserHostWnds.empty()) {
    // The exit ends in RemoveBrowserHostWnd once the last browser loop has returned.
    const std::vector<BasePopWnd*> hosts = _browserHostWnds;
    for (BasePopWnd* host : hosts) {
      if (BaseWnd::IsLiveObject(host)) host->ClosePopup(1);
    }
    return;
  }
  if (_prepareExit) _prepareExit();
}
