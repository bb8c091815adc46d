#pragma once

#include "logic/IUIMgr.h"

// The window manager as the logic layer reaches it: the skin package, the main window, and the
// shared windows this build has. Windows this build lacks answer null, or say plainly that
// they are not available.
class AppUIMgr : public IUIMgr {
 public:
  static AppUIMgr& Instance();

  bool Init() override;
  bool CreateMainWnd() override;
  std::shared_ptr<IMainWnd> GetIMainWnd() override;
  bool IsMainWndCreated() const override;
  void SetMainWndCreated(bool created) override;
  std::shared_ptr<ISelectWnd> GetSelectAnchorWnd() override;
  std::shared_ptr<ISelectWnd> GetSelectBgmWnd() override;
  std::shared_ptr<ISelectWnd> GetSelectAudioEffectWnd() override;
  std::shared_ptr<ISelectWnd> GetSelectTextTemplateWnd() override;
  std::shared_ptr<ILoginWnd> GetLoginWnd() override;
  std::shared_ptr<IThirdPartLoginWnd> GetWexinLoginWnd() override;
  std::shared_ptr<IThirdPartLoginWnd> GetQQLoginWnd() override;
  std::shared_ptr<IAboutWnd> GetAboutWnd() override;
  std::shared_ptr<IComonProgressWnd> GetComonProgressWnd() override;
  std::shared_ptr<ITextToAudioWnd> GetTextToAudioWnd() override;
  bool ShowComonProgressWnd(const std::wstring& text) override;
  bool ShowLoginWnd(const std::wstring& notice, int flag, int value) override;
  bool ShowAboutWnd(int tab) override;
  bool ShowToast(const std::wstring& text, const std::string& tag, int leftInset) override;
  void ExitApp() override;
  std::wstring GetErrorCodeText(const std::wstring& text, int32_t errorCode) override;
};
