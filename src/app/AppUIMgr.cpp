#include "app/AppUIMgr.h"

#include "app/AppLogic.h"
#include "app/AppMainWndHost.h"
#include "base/Logger.h"
#include "logic/DataMgr.h"
#include "pages/MainWnd.h"
#include "ui/ComonProgressWnd.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/PageRegistry.h"
#include "ui/UIMgr.h"

AppUIMgr& AppUIMgr::Instance() {
  static AppUIMgr instance;
  return instance;
}

bool AppUIMgr::Init() {
  return UIMgr::Instance().Init(nullptr, DataMgr::Instance().GetChannel());
}

bool AppUIMgr::CreateMainWnd() {
  PageRegistry::InstallSkinClasses();
  auto wnd = std::make_shared<MainWnd>(AppHost());
  if (!wnd->Create(nullptr)) {
    LOG_ERROR(L"the main window could not be made from its skin");
    return false;
  }
  wnd->CenterWindow();
  wnd->CreateShadow();
  SetAppMainWnd(wnd);
  UIMgr::Instance().SetMainWnd(wnd, [] {
    if (auto w = AppMainWnd()) w->PrepareExit();
  });
  wnd->ShowWindow(true, true);
  UIMgr::Instance()._mainWndShown = true;
  return true;
}

std::shared_ptr<IMainWnd> AppUIMgr::GetIMainWnd() { return AppMainWnd(); }

std::shared_ptr<ISelectWnd> AppUIMgr::GetSelectAnchorWnd() {
  return UIMgr::EditorOpeners().selectAnchorWnd.lock();
}

std::shared_ptr<ISelectWnd> AppUIMgr::GetSelectBgmWnd() {
  return UIMgr::EditorOpeners().selectBgmWnd.lock();
}

std::shared_ptr<ISelectWnd> AppUIMgr::GetSelectAudioEffectWnd() {
  return UIMgr::EditorOpeners().selectAudioEffectWnd.lock();
}

std::shared_ptr<ISelectWnd> AppUIMgr::GetSelectTextTemplateWnd() {
  return UIMgr::EditorOpeners().selectTextTemplateWnd.lock();
}

bool AppUIMgr::IsMainWndCreated() const { return UIMgr::Instance()._mainWndCreated; }

void AppUIMgr::SetMainWndCreated(bool created) { UIMgr::Instance()._mainWndCreated = created; }

bool AppUIMgr::ShowComonProgressWnd(const std::wstring& text) {
  return UIMgr::Instance().ShowComonProgressWnd(text);
}

std::shared_ptr<IComonProgressWnd> AppUIMgr::GetComonProgressWnd() {
  return UIMgr::Instance().GetComonProgressWnd();
}

bool AppUIMgr::ShowLoginWnd(const std::wstring&, int, int) {
  AppHost().ShowLoginWnd(AppMainWnd() ? AppMainWnd()->GetHWND() : nullptr);
  return true;
}

bool AppUIMgr::ShowAboutWnd(int tab) {
  AppHost().ShowAboutWnd(tab);
  return true;
}

bool AppUIMgr::ShowToast(const std::wstring& text, const std::string& tag, int leftInset) {
  return UIMgr::Instance().ShowToast(text, tag, nullptr, leftInset);
}

void AppUIMgr::ExitApp() { AppHost().ExitApp(); }

std::wstring AppUIMgr::GetErrorCodeText(const std::wstring& text, int32_t errorCode) {
  return UIMgr::GetErrorCodeText(text, errorCode);
}
