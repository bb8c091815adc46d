#include "ui/UIMgr.h"

#include <algorithm>
#include <exception>

#include "base/Logger.h"

using namespace DuiLib;

UIMgr& UIMgr::Instance() {
  static UIMgr instance;
  return instance;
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
}

void UIMgr::AddBrowserHostWnd(BasePopWnd* pWnd) {
  if (pWnd) _browserHostWnds.push_back(pWnd);
}

void UIMgr::RemoveBrowserHostWnd(BasePopWnd* pWnd) {
  auto it = std::find(_browserHostWnds.begin(), _browserHostWnds.end(), pWnd);
  if (it != _browserHostWnds.end()) _browserHostWnds.erase(it);
  if (_isExiting && _browserHostWnds.empty() && _prepareExit) _prepareExit();
}
