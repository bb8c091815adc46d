#pragma once

#include <memory>

class IMainWnd;
class IUIMgr;
class UserInfoMgr;
struct DownloadFileMsg;
struct FFMpegFuncMsg;
struct GetPhoneVerCodeMsg;
struct GetThirdPartLoginInfoMsg;
struct GetThirdPartLoginStatuMsg;
struct UserLoginMsg;

// The one place where results of background work reach windows. It looks each window up through
// the window manager at the moment of the call, so a window that has closed gets nothing; a
// result whose tag names no receiver is dropped. UI thread only.
class LogicMgrUIHelper {
 public:
  static LogicMgrUIHelper& Instance();

  explicit LogicMgrUIHelper(UserInfoMgr& users);
  LogicMgrUIHelper(const LogicMgrUIHelper&) = delete;
  LogicMgrUIHelper& operator=(const LogicMgrUIHelper&) = delete;

  // The window manager the results go to; null: nobody.
  void SetUIMgr(IUIMgr* ui) { _ui = ui; }
  IUIMgr* GetUIMgr() const { return _ui; }
  // Cleared when the exit starts: windows being torn down get nothing from then on.
  void SetDelivering(bool delivering) { _delivering = delivering; }
  bool IsDelivering() const { return _delivering; }

  void OnFFMpegFunc(const std::shared_ptr<FFMpegFuncMsg>& msg);
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg);

  void OnGetAnchorList(bool success);
  void OnGetBgMusicList(bool success);
  void OnGetAudioEffectList(bool success);
  void OnGetTextTemplateList(bool success);

  void OnGetPhoneVerCode(const std::shared_ptr<GetPhoneVerCodeMsg>& msg);
  void OnUserLogin(const std::shared_ptr<UserLoginMsg>& msg);
  void OnUserInfoChanged();
  // reason: 1 the user logged out, 2 the login is no longer valid.
  void OnUserLogout(int reason);
  void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg);
  void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg);

  // Modal: returns once the progress window has closed.
  int ShowPlugInInstallProgress();
  void OnPlugInInstallProgress(int percent);
  void OnPlugInInstallFinished(bool success);

  void OnMainWndPopMenu(int item);
  void OnTrayPopMenu(int item);
  void CloseAllPagePlayers();

 private:
  // The window manager while results may be delivered, else null.
  IUIMgr* Ui() const { return _delivering ? _ui : nullptr; }
  std::shared_ptr<IMainWnd> MainWnd() const;

  UserInfoMgr& _users;
  IUIMgr* _ui = nullptr;
  bool _delivering = true;
};
