#pragma once

#include <string>

#include "logic/IAboutWnd.h"
#include "ui/BasePopWnd.h"

namespace DuiLib {
class CButtonUI;
class CControlUI;
class CEditUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace DuiLib

// The about and settings window: the user centre (who is logged in, log in, log out), the
// settings (what the main window's close button does, the store folder, hardware decoding)
// and the about page (logo, version, customer service, web site, feedback). Every setting is
// stored the moment it changes; a value that cannot be stored is reported and the previous one
// stays, on screen and on disk.
class CAboutWnd : public BasePopWnd, public IAboutWnd {
 public:
  CAboutWnd();

  void SetInitialTab(int tab) { _initialTab = tab; }
  // 0 user centre, 1 settings, 2 about.
  void SelectTab(int tab);
  void RefreshUserCenter();
  void LoadSettings();
  // False (with the reason shown) when the store folder in the edit cannot be used.
  bool SaveSettings();

  // IAboutWnd
  void OnLoginStateChanged() override;

  // The "config.ini" of the per-user settings that holds "hwaccel".
  static std::wstring HwaccelIniPath();
  // Whether the folder can serve as the store: an absolute path to a folder this user can
  // create files in (created when missing). The reason to show otherwise.
  static bool CheckStoreFolder(const std::wstring& folder, std::wstring& reason);

 protected:
  void InitWindow() override;

 private:
  bool OnTabNotify(void* param);
  bool OnInfoTextLink(void* param);
  bool OnCloseOptionChanged(void* param);
  bool OnHwaccelChanged(void* param);
  bool OnClickNotify(void* param);
  void OnModifyStorePath();
  void OnLoginClick();
  void OnQuitLogin();
  void OpenAddress(const std::wstring& address);
  int ShownCloseChoice() const;
  void ShowCloseChoice(int choice, bool notify);
  void Toast(const std::wstring& text);

  int _initialTab = 2;
  DuiLib::COptionUI* _optUserCenter = nullptr;
  DuiLib::COptionUI* _optSetting = nullptr;
  DuiLib::COptionUI* _optAbout = nullptr;
  DuiLib::CTabLayoutUI* _tabBody = nullptr;
  DuiLib::CTabLayoutUI* _tabUserCenter = nullptr;
  DuiLib::COptionUI* _optMin = nullptr;
  DuiLib::COptionUI* _optExit = nullptr;
  DuiLib::COptionUI* _optWarn = nullptr;
  DuiLib::CEditUI* _editStorePath = nullptr;
  DuiLib::COptionUI* _optVideoHwaccel = nullptr;
  DuiLib::CButtonUI* _btnUserAvatar = nullptr;
  DuiLib::CButtonUI* _btnLogin1 = nullptr;
  DuiLib::CButtonUI* _btnQuitLogin = nullptr;
  // The close choice as stored, to go back to when a new one cannot be written.
  int _storedCloseChoice = 3;
};
