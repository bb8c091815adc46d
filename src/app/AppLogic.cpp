#include "app/AppLogic.h"

#include <QApplication>

#include "app/AppMainWndHost.h"
#include "base/BrandText.h"
#include "base/ConfigMgr.h"
#include "base/Logger.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UIManager.h"
#include "logic/DataMgr.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "logic/UserInfoMgr.h"
#include "media/MediaInfoWork.h"
#include "pages/MainWnd.h"
#include "tts/TtsControls.h"
#include "ui/PageRegistry.h"
#include "ui/UIMgr.h"

namespace {

std::shared_ptr<MainWnd>& MainWndSlot() {
  static std::shared_ptr<MainWnd> wnd;
  return wnd;
}

AppMainWndHost& Host() {
  static AppMainWndHost host;
  return host;
}

bool LoadSkinPackage(const std::string& channel) {
  DuiLib::CPaintManagerUI::SetReplaceProductNameCallback([channel](const DuiLib::CDuiString& t) {
    std::wstring text = t;
    ReplaceProductName(channel.c_str(), text, "");
    return DuiLib::CDuiString(text);
  });
  const std::wstring package = DuiLib::CPaintManagerUI::GetInstancePath() + L"Resource";
  if (!DuiLib::CPaintManagerUI::SetResourceZip(package.c_str())) {
    LOG_ERROR(L"no skin package at %ls", package.c_str());
    return false;
  }
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  return true;
}

bool CreateMainWnd() {
  PageRegistry::InstallSkinClasses();
  auto wnd = std::make_shared<MainWnd>(Host());
  if (!wnd->Create(nullptr)) return false;
  wnd->CenterWindow();
  wnd->CreateShadow();
  MainWndSlot() = wnd;
  UIMgr::Instance().SetMainWnd(wnd, [] {
    if (auto w = AppMainWnd()) w->PrepareExit();
  });
  UIMgr::Instance()._mainWndCreated = true;
  wnd->ShowWindow(true, true);
  UIMgr::Instance()._mainWndShown = true;
  return true;
}

}  // namespace

std::shared_ptr<MainWnd> AppMainWnd() { return MainWndSlot(); }

void RegisterPages() {
  RegisterMediaWorkFunctions();
  RegisterTtsControls();
  CTimeAxisUI::RegisterSkinClass();
}

bool InitLogic() {
  LOG_INFO(L"begin LogicMgr::Init");
  DataMgr::Instance().InitApplicationData();
  const std::string channel = DataMgr::Instance().GetChannel();
  LoadSkinPackage(channel);
  TaskMgr::Instance().Init(20);
  ConfigMgr::Instance().Init();
  UserInfoMgr::Instance().Load();
  DataMgr::Instance().LoadPolyphonicLibrary();
  DataMgr::Instance().LoadSensitiveLibrary();
  RegisterPages();
  if (!CreateMainWnd()) {
    LOG_ERROR(L"the main window could not be made");
    return false;
  }
  MsgMgr::Instance().SetParamHandler(MSG_ACTIVATE_MAIN_WND, [](uintptr_t) {
    LOG_INFO(L"a second start asks for the main window");
    if (auto wnd = AppMainWnd()) wnd->ShowAndActivate();
  });
  if (UserInfoMgr::Instance().GetUserInfo()) MainWndSlot()->OnUserLogin();
  LOG_INFO(L"end LogicMgr::Init");
  return true;
}

void ExitLogic() {
  LOG_INFO(L"begin LogicMgr::Exit");
  TaskMgr::Instance().UnInit();
  LOG_INFO(L"end LogicMgr::Exit");
}

void ExitForSession() {
  auto wnd = AppMainWnd();
  if (!wnd) {
    QCoreApplication::quit();
    return;
  }
  if (wnd->IsExitPrepared()) return;
  LOG_INFO(L"asked to stop: exiting without questions");
  UIMgr::Instance().SetExiting();
  UIMgr::Instance().CloseAllWnd();
  wnd->PrepareExit();
}
