#include "app/AppUIMgr.h"

#include "app/AppLogic.h"
#include "app/AppMainWndHost.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "duilib/UIWindowSystem.h"
#include "logic/DataMgr.h"
#include "pages/MainWnd.h"
#include "ui/AboutWnd.h"
#include "ui/ComonProgressWnd.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/LoginWnd.h"
#include "ui/PageRegistry.h"
#include "ui/ThirdPartLoginWnd.h"
#include "ui/UIMgr.h"

AppUIMgr& AppUIMgr::Instance() {
  // Never destroyed: the logic, made before it, keeps its address until the logic's own end,
  // which comes after this object's as static objects go.
  static auto* instance = new AppUIMgr();
  return *instance;
}

bool AppUIMgr::Init() {
  UIMgr::EditorOpeners().login = [](const std::wstring& notice, int flag, int value,
                                    DuiLib::HWND parent) {
    return UIMgr::Instance().ShowLoginWnd(notice, flag, value, parent);
  };
  return UIMgr::Instance().Init(nullptr, DataMgr::Instance().GetChannel());
}

bool AppUIMgr::CreateMainWnd() {
  // Every window's icon in the task bar and the window switcher: the channel's logo. The
  // channel is known once the application data is read, which is after the skin is set up.
  DuiLib::SetProgramIconFromSkin(
      (L"ChannelImage/" + Utf8ToWide(DataMgr::Instance().GetChannel()) + L"/logo100_100_.png")
          .c_str());
  PageRegistry::InstallSkinClasses();
  auto wnd = std::make_shared<MainWnd>(AppHost());
  if (!wnd->Create(nullptr)) {
    LOG_ERROR(L"the main window could not be made from its skin");
    return false;
  }
  wnd->CenterWindow();
  wnd->CreateShadow();
  SetAppMainWnd(wnd);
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

// The dubbing page's speech pop-up while it is open: the window that asked for the results of
// caller tag "15".
std::shared_ptr<ITextToAudioWnd> AppUIMgr::GetTextToAudioWnd() {
  return UIMgr::Instance().GetTextToAudioWnd();
}

bool AppUIMgr::IsMainWndCreated() const { return UIMgr::Instance()._mainWndCreated; }

void AppUIMgr::SetMainWndCreated(bool created) { UIMgr::Instance()._mainWndCreated = created; }

bool AppUIMgr::ShowComonProgressWnd(const std::wstring& text) {
  return UIMgr::Instance().ShowComonProgressWnd(text);
}

std::shared_ptr<IComonProgressWnd> AppUIMgr::GetComonProgressWnd() {
  return UIMgr::Instance().GetComonProgressWnd();
}

bool AppUIMgr::ShowLoginWnd(const std::wstring& notice, int flag, int value) {
  return UIMgr::Instance().ShowLoginWnd(notice, flag, value, nullptr);
}

bool AppUIMgr::ShowAboutWnd(int tab) { return UIMgr::Instance().ShowAboutWnd(tab); }

std::shared_ptr<ILoginWnd> AppUIMgr::GetLoginWnd() { return UIMgr::Instance().GetLoginWnd(); }

std::shared_ptr<IThirdPartLoginWnd> AppUIMgr::GetWexinLoginWnd() {
  return UIMgr::Instance().GetWexinLoginWnd();
}

std::shared_ptr<IThirdPartLoginWnd> AppUIMgr::GetQQLoginWnd() {
  return UIMgr::Instance().GetQQLoginWnd();
}

std::shared_ptr<IAboutWnd> AppUIMgr::GetAboutWnd() { return UIMgr::Instance().GetAboutWnd(); }

bool AppUIMgr::ShowToast(const std::wstring& text, const std::string& tag, int leftInset) {
  return UIMgr::Instance().ShowToast(text, tag, nullptr, leftInset);
}

void AppUIMgr::ExitApp() { AppHost().ExitApp(); }

std::wstring AppUIMgr::GetErrorCodeText(const std::wstring& text, int32_t errorCode) {
  return UIMgr::GetErrorCodeText(text, errorCode);
}
