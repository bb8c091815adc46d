#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class BaseAsyncTask;
class DataMgr;
class IMainWnd;
class IUIMgr;
class LogicMgrUIHelper;
class MsgMgr;
class TaskMgr;
class UserInfoMgr;
struct CheckUpdateMsg;
struct CheckUserStatuMsg;
struct DataPostAppInfo;
struct DownloadFileMsg;
struct FFMpegFuncMsg;
struct GetAnchorInfoMsg;
struct GetAudioEffectInfoMsg;
struct GetBgMusicInfoMsg;
struct GetClientAdv2Msg;
struct GetPhoneVerCodeMsg;
struct GetTextTemplateInfoMsg;
struct GetThirdPartLoginInfoMsg;
struct GetThirdPartLoginStatuMsg;
struct InstallFFmpegPlugInMsg;
struct RequestContext;
struct UserLoginMsg;
struct UserLogoutMsg;

// The coordinator between the windows and the background work. Init brings the logic layer up
// in a fixed order; each request gathers the user's login and the application's identity and
// starts its task on the worker pool; the result handlers, called on the UI thread by the
// message manager, update the stores, keep the periodic checks going and hand everything that
// concerns windows to the UI helper. Exit takes it down again; nothing reaches a window after
// Exit has started. UI thread only.
class LogicMgr {
 public:
  // State of one service catalogue.
  enum ListLoadState : int32_t {
    LIST_NOT_REQUESTED = 0,
    LIST_REQUESTING = 1,
    LIST_LOADED = 2,
    LIST_FAILED = 3,
  };

  // The steps of Init, in their order. Only the main window and the statistics reporter can
  // make Init fail.
  enum class InitStep {
    UIMgr,
    TaskPool,
    Config,
    UserInfo,
    Data,
    UiChannel,
    ClientUrls,
    MainWnd,
    DataPost,
    StoredLogin,
  };
  static constexpr int kInitStepCount = 10;
  using Step = std::function<bool()>;
  // Hands a task to the worker pool under its pool task name; the task id, 0 when none ran.
  using TaskStarter =
      std::function<int32_t(const std::wstring& name, const std::shared_ptr<BaseAsyncTask>& task)>;

  // The statistics reporter as the manager uses it (the process's reporter by default).
  struct Statistics {
    std::function<bool(std::shared_ptr<DataPostAppInfo>)> start;
    std::function<void()> stop;
    std::function<void(const std::string& uid)> setUid;
    // "start_up", "device_active" or "account_active".
    std::function<void(const std::string& event)> report;
  };

  // Main-window timer periods.
  static constexpr int kUpdateCheckPeriodMs = 1800000;
  static constexpr int kProfilePeriodMs = 1800000;
  static constexpr int kStatusAfterLoginMs = 6000;
  static constexpr int kStatusAfterProfileMs = 1000;
  static constexpr int kStatusPeriodMs = 60000;
  // The user-status code that means the login is no longer valid.
  static constexpr int32_t kStatusLoginInvalid = -6;
  static constexpr int kTaskWorkers = 20;

  static LogicMgr& Instance();

  LogicMgr(TaskMgr& tasks, MsgMgr& messages, UserInfoMgr& users, DataMgr& data,
           LogicMgrUIHelper& uiHelper);
  LogicMgr(const LogicMgr&) = delete;
  LogicMgr& operator=(const LogicMgr&) = delete;

  // The window manager, installed by the start-up code before Init; the UI helper gets it too.
  void SetUIMgr(IUIMgr* ui);
  IUIMgr* GetUIMgr() const { return _ui; }
  LogicMgrUIHelper& GetUIHelper() { return _uiHelper; }

  // Seams for tests: a step of Init (the default one is GetInitStep's answer before any
  // replacement), and the statistics reporter.
  void SetInitStep(InitStep step, Step body);
  Step GetInitStep(InitStep step) const;
  void SetStatistics(Statistics statistics);
  // Null restores the task manager's own start.
  void SetTaskStarter(TaskStarter starter) { _taskStarter = std::move(starter); }

  // ---- life cycle
  // Once; a second call answers the first call's result.
  bool Init();
  // The worker pool starts empty and makes a worker for each task no idle one can take; this
  // starts the warm workers, once the main window stands.
  void StartIdleWorkers();
  // From now on this run's files are recorded, and what dead runs left is swept on a thread of
  // its own. A first start chooses the store here (a look at every disk and a settings file
  // written to the disk), so it comes once the main window stands; whatever a job made before
  // is recorded then.
  void StartRunRecordsAndSweep();
  // Undoes Init: statistics stopped, worker pool stopped (bounded), what this run made deleted
  // (base/RunLeftovers.h), main window closed. Nothing when Init never ran.
  void Exit();
  bool InitDataPost();
  bool IsInitialised() const { return _initialised; }
  bool IsInitOk() const { return _initOk; }

  // ---- requests; each answers the id of the task it started (0: none started)
  int32_t GetPhoneVerCode(const std::string& phone, const std::string& callerTag);
  int32_t UserLoginByPhoneAndCode(const std::string& phone, const std::string& code,
                                  const std::string& callerTag);
  int32_t UserLoginByWeixin(const std::string& unionId, const std::string& nickname,
                            const std::string& avatarUrl, const std::string& sex,
                            const std::string& callerTag);
  int32_t UserLoginByQQ(const std::string& unionId, const std::string& nickname,
                        const std::string& avatarUrl, const std::string& sex,
                        const std::string& callerTag);
  int32_t GetLoginUserInfo(const std::string& callerTag);
  // reason: 1 the user logged out, 2 the login is no longer valid.
  int32_t UserLogout(int reason);
  int32_t GetWeChatQrCode(const std::string& callerTag);
  int32_t GetWeChatQrCodeScanStatu(const std::string& scene, const std::string& callerTag);
  int32_t GetQQLoginUrl(const std::string& callerTag);
  int32_t GetQQLoginStatu(const std::string& state, const std::string& callerTag);
  // False (no task) when nobody is logged in.
  bool CheckUserStatu();
  int32_t DownloadFile(int kind, const std::string& url, const std::string& itemId,
                       const std::string& callerTag, const std::string& secondTag,
                       const std::wstring& localPath);
  int32_t FFMpeg(int funcType, const std::string& paramText, const std::string& callerTag,
                 const std::string& secondTag);
  // Catalogues: a running request answers 0 and starts nothing; a loaded catalogue is handed
  // to the open windows at once and answers 0.
  int32_t GetAnchorList();
  int32_t GetBgMusicList();
  int32_t GetAudioEffectList();
  int32_t GetTextTemplateList();
  int32_t GetSideAdv();
  int32_t GetAlertAdv();
  int32_t GetClientUrlInfo();
  // 0 when the media plug-in is complete (installing it first, behind a modal progress
  // window, when it is not), 1 when it is still incomplete.
  int CheckFFmpegPlugIn();
  // One update check at a time; always true.
  bool CheckUpdate();
  // done, when given, hears on a worker thread whether the service took the feedback.
  void CommitFeedback(const std::string& content, const std::string& contact,
                      std::function<void(bool sent)> done = {});

  ListLoadState GetAnchorListState() const;
  ListLoadState GetBgMusicListState() const;
  ListLoadState GetAudioEffectListState() const;
  ListLoadState GetTextTemplateListState() const;
  // Whether the last request of the catalogue of that kind (GetClientConfigTask::Kind) failed,
  // and then why, as the user reads it (empty when nothing more is known).
  bool CatalogueFailed(int32_t kind, std::wstring& reason) const;
  int GetUpdateCheckState() const { return _updateCheckState; }

  // ---- local cache paths (no task)
  // Store Image folder + MD5 of the address + the extension of the address's last segment
  // (the default when it has none).
  static std::wstring GetImageCachePath(const std::wstring& defaultExtension,
                                        const std::string& address);
  // The same rule in a store folder looked up once for many addresses: each look-up reads the
  // store setting and the mount table.
  static std::wstring GetCachePathIn(const std::wstring& folder,
                                     const std::wstring& defaultExtension,
                                     const std::string& address);
  // The same rule in the store's audio folder.
  static std::wstring GetAudioCachePath(const std::wstring& defaultExtension,
                                        const std::string& address);
  // Store Temp folder + MD5 of the key + the extension.
  static std::wstring GetTempFilePath(const std::wstring& extension, const std::string& key);

  // ---- result handlers (UI thread, from the message manager)
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg);
  void OnFFMpegFunc(const std::shared_ptr<FFMpegFuncMsg>& msg);
  void OnGetAnchorList(const std::shared_ptr<GetAnchorInfoMsg>& msg);
  void OnGetBgMusicList(const std::shared_ptr<GetBgMusicInfoMsg>& msg);
  void OnGetAudioEffectList(const std::shared_ptr<GetAudioEffectInfoMsg>& msg);
  void OnGetTextTemplateList(const std::shared_ptr<GetTextTemplateInfoMsg>& msg);
  void OnGetPhoneVerCode(const std::shared_ptr<GetPhoneVerCodeMsg>& msg);
  void OnUserLogin(const std::shared_ptr<UserLoginMsg>& msg);
  void OnUserLogout(const std::shared_ptr<UserLogoutMsg>& msg);
  void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg);
  void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg);
  void OnCheckUserStatu(const std::shared_ptr<CheckUserStatuMsg>& msg);
  void OnInstallFFmpegPlugin(const std::shared_ptr<InstallFFmpegPlugInMsg>& msg);
  void OnCheckUpdate(const std::shared_ptr<CheckUpdateMsg>& msg);
  void OnGetClientAdv2(const std::shared_ptr<GetClientAdv2Msg>& msg);
  void OnGetClientAdv3(const std::shared_ptr<GetClientAdv2Msg>& msg);
  // A call of the embedded browser's JavaScript bridge: code 3 opens the "url" of the JSON text.
  void OnJsBridgeAction(uintptr_t actionCode, const std::string& text);
  void OnJsOpenUrl(const std::string& text);
  // Message 0x1503: 1 shows the login window with the lost-login notice.
  void OnPopLoginWnd(uintptr_t value);

 private:
  void RegisterMsgHandlers();
  Step DefaultInitStep(InitStep step);
  bool RestoreStoredLogin();

  RequestContext MakeRequestContext(const std::string& callerTag) const;
  int32_t Start(const wchar_t* name, const std::shared_ptr<BaseAsyncTask>& task);
  int32_t StartLogin(const wchar_t* name, int kind, const std::string& unionId,
                     const std::string& nickname, const std::string& avatarUrl,
                     const std::string& sex, const std::string& callerTag);
  int32_t StartThirdPartInfo(const wchar_t* name, int kind, const std::string& callerTag);
  int32_t StartThirdPartStatu(const wchar_t* name, int kind, const std::string& scene,
                              const std::string& callerTag);
  int32_t StartClientConfig(const wchar_t* name, int32_t kind);
  // One service catalogue: where its loading stands and why its last request failed.
  struct CatalogueRecord {
    ListLoadState state = LIST_NOT_REQUESTED;
    std::wstring reason;
  };
  static constexpr int kCatalogueCount = 4;
  // The record of one of the four catalogue kinds (GetClientConfigTask::Kind); null for any
  // other kind.
  CatalogueRecord* FindCatalogue(int32_t kind);
  const CatalogueRecord* FindCatalogue(int32_t kind) const;
  ListLoadState CatalogueState(int32_t kind) const;
  int32_t RequestCatalogue(int32_t kind, const wchar_t* name,
                           void (LogicMgrUIHelper::*deliver)(bool));
  template <class Msg, class Store>
  void OnCatalogue(const std::shared_ptr<Msg>& msg, int32_t kind, Store store,
                   void (LogicMgrUIHelper::*deliver)(bool));

  std::shared_ptr<IMainWnd> MainWnd() const;
  // Arming a timer whose flag is set keeps the timer already running, with its period.
  void ArmTimer(int timerId, int periodMs);
  void DisarmTimer(int timerId);
  // Results are handled from Init until Exit starts.
  bool Handling() const { return _initialised; }

  TaskMgr& _tasks;
  MsgMgr& _messages;
  UserInfoMgr& _users;
  DataMgr& _data;
  LogicMgrUIHelper& _uiHelper;
  IUIMgr* _ui = nullptr;
  Step _steps[kInitStepCount];
  Statistics _statistics;
  TaskStarter _taskStarter;
  bool _handlersRegistered = false;

  bool _initialised = false;
  bool _initOk = false;
  // Indexed by the kind: the catalogue kinds are the task's first four.
  CatalogueRecord _catalogues[kCatalogueCount];
  // 0 no update check running, 2 one is running.
  int _updateCheckState = 0;
  // From the start of a plug-in install until its final result.
  bool _pluginInstallRunning = false;
};
