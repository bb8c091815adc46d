/*
 * Runs the application's logic from start-up to exit. A table of replaceable steps brings the
 * services up, request methods build tasks for the worker pool, and results come back as messages
 * to handlers bound once to the message manager; feedback answers through its caller's callback
 * instead. A request usually reads a context from the stores, builds its task with a posting
 * callback and passes it to Start, which refuses it outside the span between Init and Exit.
 * Catalogue requests also keep a load state per kind, so a running one is not started twice. The
 * timer helpers reach the main window through MainWnd, which is null once delivery is off.
 */
#include "logicmgr/LogicMgr.h"

#include "Task/CheckUpdateTask.h"
#include "Task/CommitFeedbackTask.h"
#include "Task/DownloadFileNaming.h"
#include "Task/DownloadFileTask.h"
#include "Task/FFMpegFuncTask.h"
#include "Task/GetClientConfigTask.h"
#include "Task/InstallFFmpegPlugInTask.h"
#include "Task/UserMgrTask.h"
#include "base/AppPaths.h"
#include "base/BrandText.h"
#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "base/FFmpegPlugin.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/Md5.h"
#include "base/RunLeftovers.h"
#include "duilib/UIManager.h"
#include "logic/DataMgr.h"
#include "logic/IMainWnd.h"
#include "logic/IUIMgr.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgrUIHelper.h"
#include "net/DataPostEvents.h"
#include "net/DataPostMgr.h"

namespace {

// Binds the process-wide reporter functions into the replaceable Statistics table. Events are
// matched by exact name, and a name outside the three is dropped silently, so a new event needs a
// branch here as well as its caller.
LogicMgr::Statistics ProcessStatistics() {
  LogicMgr::Statistics statistics;
  statistics.start = DataPostStart;
  statistics.stop = DataPostStop;
  statistics.setUid = DataPostSetUid;
  statistics.report = [](const std::string& event) {
    if (event == "start_up") {
      ReportStartUp();
    } else if (event == "device_active") {
      ReportDeviceActive();
    } else if (event == "account_active") {
      ReportAccountActive();
    }
  };
  return statistics;
}

// The name is the MD5 of the whole address, so the same address gives the same path on every call
// and addresses that differ only in their query get different names. The parts are joined without
// a separator: the folder must end in one, and the default extension must bring its own dot.
std::wstring CachePath(const std::wstring& folder, const std::wstring& defaultExtension,
                       const std::string& address) {
  std::wstring extension = UrlSegmentExtension(address);
  if (extension.empty()) extension = defaultExtension;
  return folder + Utf8ToWide(GetStringMd5(address)) + extension;
}

}  // namespace

LogicMgr& LogicMgr::Instance() {
  static LogicMgr instance(TaskMgr::Instance(), MsgMgr::Instance(), UserInfoMgr::Instance(),
                           DataMgr::Instance(), LogicMgrUIHelper::Instance());
  return instance;
}

// The references are kept, not copied, so the five managers must outlive this object. Every step
// slot starts with its default body; nothing of it runs before Init, which leaves time for
// SetUIMgr and SetInitStep.
LogicMgr::LogicMgr(TaskMgr& tasks, MsgMgr& messages, UserInfoMgr& users, DataMgr& data,
                   LogicMgrUIHelper& uiHelper)
    : _tasks(tasks),
      _messages(messages),
      _users(users),
      _data(data),
      _uiHelper(uiHelper),
      _statistics(ProcessStatistics()) {
  for (int i = 0; i < kInitStepCount; ++i) _steps[i] = DefaultInitStep(static_cast<InitStep>(i));
}

// The pointer is not owned. Manager and UI helper are set together so that both talk to the same
// windows. The default steps read _ui when they run, so setting it after construction but before
// Init is early enough.
void LogicMgr::SetUIMgr(IUIMgr* ui) {
  _ui = ui;
  _uiHelper.SetUIMgr(ui);
}

// Takes effect only if called before Init reaches that step. An empty body is allowed and counts
// as a step that succeeded.
void LogicMgr::SetInitStep(InitStep step, Step body) {
  _steps[static_cast<int>(step)] = std::move(body);
}

// Answers a copy, so a replacement can keep the default body and call it from inside its own.
LogicMgr::Step LogicMgr::GetInitStep(InitStep step) const { return _steps[static_cast<int>(step)]; }

// Replaces the whole table. Members left empty are skipped where they would be called, except that
// an empty start makes InitDataPost answer false, which fails Init.
void LogicMgr::SetStatistics(Statistics statistics) { _statistics = std::move(statistics); }

// Builds the body of one step without running it. The bodies capture this and look at the stores
// only when Init calls them, so a later step sees what earlier ones loaded: the channel read in
// UiChannel comes from the data set up in Data.
LogicMgr::Step LogicMgr::DefaultInitStep(InitStep step) {
  switch (step) {
    case InitStep::UIMgr:
      return [this] {
        // A missing window manager is tolerated here, but the MainWnd step fails without one.
        if (_ui != nullptr) _ui->Init();
        return true;
      };
    case InitStep::TaskPool:
      return [this] {
        // Twenty threads made here held the first picture of the main window back.
        _tasks.Init(0);
        return true;
      };
    case InitStep::Config:
      return [] { return ConfigMgr::Instance().Init(); };
    case InitStep::UserInfo:
      return [this] { return _users.Load(); };
    case InitStep::Data:
      return [this] {
        _data.InitApplicationData();
        _data.LoadPolyphonicLibrary();
        // The sensitive-word library is asked for by a click only; its decryption brought
        // OpenSSL's set-up and the GBK converter into the start. The application loads it once
        // the window stands.
        return true;
      };
    case InitStep::UiChannel:
      return [this] {
        // The skins are written in the default brand's words; the channel picks the brand.
        const std::string channel = _data.GetChannel();
        // The callback stays installed after this step has returned, so it holds its own copy of
        // the channel. It has to be in place before the MainWnd step, because texts of the main
        // window are to pass through it.
        DuiLib::CPaintManagerUI::SetReplaceProductNameCallback(
            [channel](const DuiLib::CDuiString& text) {
              std::wstring replaced = text;
              ReplaceProductName(channel.c_str(), replaced, "");
              return DuiLib::CDuiString(replaced);
            });
        return true;
      };
    case InitStep::ClientUrls:
      return [this] {
        // The answer is not awaited: the step succeeds whether or not the request could be
        // started, so missing addresses cannot stop the start-up.
        GetClientUrlInfo();
        return true;
      };
    case InitStep::MainWnd:
      return [this] {
        if (_ui == nullptr || !_ui->CreateMainWnd()) return false;
        if (const auto mainWnd = _ui->GetIMainWnd()) mainWnd->ShowAndActivate();
        // Set only after the window was really created. Exit reads this flag to decide whether
        // there is a window to close.
        _ui->SetMainWndCreated(true);
        return true;
      };
    case InitStep::DataPost:
      return [this] { return InitDataPost(); };
    case InitStep::StoredLogin:
      return [this] { return RestoreStoredLogin(); };
  }
  // Reached only by a value outside the enumeration. The empty function it gives is treated by
  // Init as a success.
  return {};
}

void LogicMgr::RegisterMsgHandlers() {
  // Exit leaves the bindings in place, so an Init that follows an Exit must not bind them a second
  // time.
  if (_handlersRegistered) return;
  _handlersRegistered = true;
  MsgMgr& m = _messages;
  // BindResult ties a message id to the message type its handler takes. The type given here must
  // be the one the task posts under that id. The lambdas hold this, so the manager has to live as
  // long as messages can be dispatched.
  m.BindResult<DownloadFileMsg>(MSG_DOWNLOAD_FILE,
                                [this](const auto& msg) { OnDownloadFile(msg); });
  m.BindResult<FFMpegFuncMsg>(MSG_FFMPEG_FUNC, [this](const auto& msg) { OnFFMpegFunc(msg); });
  m.BindResult<GetAnchorInfoMsg>(MSG_GET_ANCHOR_LIST,
                                 [this](const auto& msg) { OnGetAnchorList(msg); });
  m.BindResult<GetBgMusicInfoMsg>(MSG_GET_BG_MUSIC_LIST,
                                  [this](const auto& msg) { OnGetBgMusicList(msg); });
  m.BindResult<GetAudioEffectInfoMsg>(MSG_GET_AUDIO_EFFECT_LIST,
                                      [this](const auto& msg) { OnGetAudioEffectList(msg); });
  m.BindResult<GetTextTemplateInfoMsg>(MSG_GET_TEXT_TEMPLATE_LIST,
                                       [this](const auto& msg) { OnGetTextTemplateList(msg); });
  m.BindResult<GetPhoneVerCodeMsg>(MSG_GET_PHONE_VER_CODE,
                                   [this](const auto& msg) { OnGetPhoneVerCode(msg); });
  m.BindResult<UserLoginMsg>(MSG_USER_LOGIN, [this](const auto& msg) { OnUserLogin(msg); });
  m.BindResult<UserLogoutMsg>(MSG_USER_LOGOUT, [this](const auto& msg) { OnUserLogout(msg); });
  m.BindResult<GetThirdPartLoginInfoMsg>(MSG_GET_THIRD_PART_LOGIN_INFO,
                                         [this](const auto& msg) { OnGetThirdPartLoginInfo(msg); });
  m.BindResult<GetThirdPartLoginStatuMsg>(
      MSG_GET_THIRD_PART_LOGIN_STATU, [this](const auto& msg) { OnGetThirdPartLoginStatu(msg); });
  m.BindResult<CheckUserStatuMsg>(MSG_CHECK_USER_STATU,
                                  [this](const auto& msg) { OnCheckUserStatu(msg); });
  m.BindResult<InstallFFmpegPlugInMsg>(MSG_INSTALL_FFMPEG_PLUGIN,
                                       [this](const auto& msg) { OnInstallFFmpegPlugin(msg); });
  m.BindResult<CheckUpdateMsg>(MSG_CHECK_UPDATE, [this](const auto& msg) { OnCheckUpdate(msg); });
  m.BindResult<GetClientAdv2Msg>(MSG_GET_CLIENT_ADV2,
                                 [this](const auto& msg) { OnGetClientAdv2(msg); });
  // This id shares its message type with MSG_GET_CLIENT_ADV2; only the id tells the two handlers
  // apart.
  m.BindResult<GetClientAdv2Msg>(MSG_GET_CLIENT_ADV3,
                                 [this](const auto& msg) { OnGetClientAdv3(msg); });
  m.SetCopyDataHandler(
      [this](uintptr_t action, const std::string& text) { OnJsBridgeAction(action, text); });
  m.SetParamHandler(MSG_ACTIVATE_MAIN_WND, [this](uintptr_t) {
    // MainWnd is null after Exit has switched delivery off, so a late activation request does
    // nothing.
    if (const auto mainWnd = MainWnd()) mainWnd->ShowAndActivate();
  });
  m.SetParamHandler(MSG_MAINWND_POP_MENU,
                    [this](uintptr_t item) { _uiHelper.OnMainWndPopMenu(static_cast<int>(item)); });
  m.SetParamHandler(MSG_TRAY_POP_MENU,
                    [this](uintptr_t item) { _uiHelper.OnTrayPopMenu(static_cast<int>(item)); });
  m.SetParamHandler(MSG_POP_LOGIN_WND, [this](uintptr_t value) { OnPopLoginWnd(value); });
}

void LogicMgr::StartIdleWorkers() { _tasks.StartIdleWorkers(kTaskWorkers); }

void LogicMgr::StartRunRecordsAndSweep() {
  // Media jobs of a run that ended without its exit left their files and folders behind; they
  // go in the background.
  StartRunRecords(GetJobRecordDir(), GetStoreTempDir());
  StartLeftoverSweep();
}

bool LogicMgr::Init() {
  // While the first run is still going, or after it failed, a repeated call answers false without
  // running any step again.
  if (_initialised) return _initOk;
  // Set before the steps, because Start refuses tasks while it is false and the ClientUrls and
  // StoredLogin steps start some. It also stays set when a step fails, so Exit still takes down
  // what the earlier steps brought up.
  _initialised = true;
  _uiHelper.SetDelivering(true);
  // Comes before the steps so that a handler is there for the results of tasks which the steps
  // themselves start.
  RegisterMsgHandlers();
  for (int i = 0; i < kInitStepCount; ++i) {
    const bool ok = _steps[i] ? _steps[i]() : true;
    // A failure of a step other than MainWnd or DataPost falls through to the next round: a Config
    // step that answers false, for example, is not logged here and does not stop the start-up.
    if (ok) continue;
    const auto step = static_cast<InitStep>(i);
    if (step == InitStep::MainWnd) {
      LOG_ERROR(
          L"-----------------------------UIMgr::Instance()->Init(hInstance) "
          L"Fail-----------------------------");
      return false;
    }
    if (step == InitStep::DataPost) {
      LOG_ERROR(L"-----------------------------InitDataPost() Fail-----------------------------");
      return false;
    }
  }
  _initOk = true;
  return true;
}

// Describes the application and the user to the reporter, then sends the two start events, but
// only if the reporter started. It relies on the UserInfo and Data steps having run. Without
// application data the fields keep their defaults and the start is still tried.
bool LogicMgr::InitDataPost() {
  auto info = std::make_shared<DataPostAppInfo>();
  if (const auto app = _data.GetApplicationData()) {
    info->device_number = app->deviceId;
    info->version = app->version;
    // The application's channel is sent as the product and its subChannel as the channel.
    // MakeRequestContext uses the same mapping; the two must stay alike.
    info->product = app->channel;
    info->channel = app->subChannel;
    info->ua = app->osName;
  }
  info->uid = _users.GetUserId();
  const bool started = _statistics.start && _statistics.start(info);
  if (started && _statistics.report) {
    _statistics.report("start_up");
    _statistics.report("device_active");
  }
  return started;
}

// Picks up the login of an earlier run. It needs a non-empty user list and a current user with
// both id and token; with a token but no id, for instance, it does nothing. It answers true on
// every path, so it cannot make Init fail.
bool LogicMgr::RestoreStoredLogin() {
  const auto current = _users.GetUserInfo();
  if (_users.GetUserInfoList().empty() || !current || current->id.empty() ||
      current->loginToken.empty()) {
    return true;
  }
  _uiHelper.OnUserInfoChanged();
  if (_statistics.setUid) _statistics.setUid(current->id);
  if (_statistics.report) _statistics.report("account_active");
  // Windows already show the stored profile by now; this asks the service for a fresh one in the
  // background.
  GetLoginUserInfo("");
  return true;
}

void LogicMgr::Exit() {
  if (!_initialised) return;
  // Cleared first, so that whatever the rest of the shutdown sets off can no longer start a task
  // through Start.
  _initialised = false;
  _initOk = false;
  // From here on every result, late or not, reaches nobody.
  _uiHelper.SetDelivering(false);
  if (_statistics.stop) _statistics.stop();
  // The last choices of recently used items are written before the process goes.
  _data.GetCatalogueStore().FlushRecentUse();
  // The pool is stopped before the run's files are removed, so that workers which end in time no
  // longer use them.
  _tasks.UnInit();
  // Jobs still running after the bound hold copies of the user's media there.
  RemoveWhatThisRunLeft();
  if (_ui != nullptr && _ui->IsMainWndCreated()) {
    // Asks _ui directly, since MainWnd already answers null with delivery off and the window would
    // never be closed.
    if (const auto mainWnd = _ui->GetIMainWnd()) mainWnd->CloseMainWnd(1);
    _ui->SetMainWndCreated(false);
  }
}

// ---- requests

RequestContext LogicMgr::MakeRequestContext(const std::string& callerTag) const {
  // Takes a snapshot of identity and login at the moment of the request; a login change afterwards
  // does not reach a task already built. With nobody logged in, the token and user id are what the
  // user store gives then, which CheckUserStatu tests for emptiness.
  RequestContext context;
  if (const auto app = _data.GetApplicationData()) {
    context.product = app->channel;
    context.channel = app->subChannel;
    context.deviceNumber = app->deviceId;
  }
  context.loginToken = _users.GetLoginToken();
  context.userId = _users.GetUserId();
  context.callerTag = callerTag;
  return context;
}

int32_t LogicMgr::Start(const wchar_t* name, const std::shared_ptr<BaseAsyncTask>& task) {
  // After Exit the pool is gone: a late request from a closing window starts nothing.
  if (!_initialised) return 0;
  // A starter set by SetTaskStarter replaces the pool entirely. The check on _initialised above
  // applies to it too.
  return _taskStarter ? _taskStarter(name, task) : _tasks.StartTask(name, task);
}

namespace {

// Tasks post to the message manager of the logic manager that started them.
std::function<void(uint32_t, const std::shared_ptr<BaseMsg>&)> PosterTo(MsgMgr& messages) {
  // Holds a reference to the message manager and not to the logic manager, so the message manager
  // must outlive the tasks that carry this function.
  return [&messages](uint32_t msgId, const std::shared_ptr<BaseMsg>& msg) {
    messages.PostMsg(msgId, msg);
  };
}

std::string InvitationCode(const DataMgr& data) {
  const auto app = data.GetApplicationData();
  return app ? app->invitationCode : std::string();
}

}  // namespace

// The usual shape of a request: the task gets its poster, then the context and its own parameters,
// and must be complete before Start, because a worker may run it at once.
int32_t LogicMgr::GetPhoneVerCode(const std::string& phone, const std::string& callerTag) {
  auto task = std::make_shared<GetPhoneVerCodeTask>(PosterTo(_messages));
  task->SetPhone(MakeRequestContext(callerTag), phone);
  return Start(L"GetPhoneVerCode", task);
}

int32_t LogicMgr::UserLoginByPhoneAndCode(const std::string& phone, const std::string& code,
                                          const std::string& callerTag) {
  auto task = std::make_shared<UserLoginTask>(PosterTo(_messages));
  task->SetPhoneLogin(MakeRequestContext(callerTag), phone, code, InvitationCode(_data));
  return Start(L"UserLoginByPhoneAndCode", task);
}

// Kind 1 is Weixin and any other value goes to QQ. The setters take avatar, sex and nickname in
// another order than this method does; as they are all strings, a mix-up would compile without a
// word.
int32_t LogicMgr::StartLogin(const wchar_t* name, int kind, const std::string& unionId,
                             const std::string& nickname, const std::string& avatarUrl,
                             const std::string& sex, const std::string& callerTag) {
  auto task = std::make_shared<UserLoginTask>(PosterTo(_messages));
  const RequestContext context = MakeRequestContext(callerTag);
  if (kind == 1) {
    task->SetWeixinLogin(context, unionId, avatarUrl, sex, nickname, InvitationCode(_data));
  } else {
    task->SetQQLogin(context, unionId, avatarUrl, sex, nickname, InvitationCode(_data));
  }
  return Start(name, task);
}

int32_t LogicMgr::UserLoginByWeixin(const std::string& unionId, const std::string& nickname,
                                    const std::string& avatarUrl, const std::string& sex,
                                    const std::string& callerTag) {
  return StartLogin(L"UserLoginByWeixin", 1, unionId, nickname, avatarUrl, sex, callerTag);
}

int32_t LogicMgr::UserLoginByQQ(const std::string& unionId, const std::string& nickname,
                                const std::string& avatarUrl, const std::string& sex,
                                const std::string& callerTag) {
  return StartLogin(L"UserLoginByQQ", 2, unionId, nickname, avatarUrl, sex, callerTag);
}

// Uses the login task for a profile refresh: no credentials are passed, and the user is known only
// by the token and id in the context.
int32_t LogicMgr::GetLoginUserInfo(const std::string& callerTag) {
  auto task = std::make_shared<UserLoginTask>(PosterTo(_messages));
  task->SetProfileRefresh(MakeRequestContext(callerTag));
  return Start(L"GetLoginUserInfo", task);
}

// The order matters: the statistics drop the user, the status check stops, the logout task takes
// its context, and only then does the helper handle the logout. The local logout does not wait for
// the service, and goes on even if the task could not be started.
int32_t LogicMgr::UserLogout(int reason) {
  if (!_initialised) return 0;
  if (_statistics.setUid) _statistics.setUid("");
  DisarmTimer(TIMER_ID_CHECK_USER_STATU);
  // The context is read before the store forgets the user: the service must learn which
  // login ends, also when it has already called it invalid.
  auto task = std::make_shared<UserLogoutTask>(PosterTo(_messages));
  task->SetRequestContext(MakeRequestContext(""));
  const int32_t taskId = Start(L"UserLogout", task);
  _uiHelper.OnUserLogout(reason);
  // Stopped once more in case the check was armed again while the helper handled the logout.
  DisarmTimer(TIMER_ID_CHECK_USER_STATU);
  // Builds a context of its own, read after the logout, instead of reusing the one that named the
  // ended login.
  GetSideAdv();
  return taskId;
}

int32_t LogicMgr::StartThirdPartInfo(const wchar_t* name, int kind, const std::string& callerTag) {
  auto task = std::make_shared<GetThirdPartLoginInfoTask>(PosterTo(_messages));
  task->SetLoginKind(kind, MakeRequestContext(callerTag));
  return Start(name, task);
}

int32_t LogicMgr::StartThirdPartStatu(const wchar_t* name, int kind, const std::string& scene,
                                      const std::string& callerTag) {
  auto task = std::make_shared<GetThirdPartLoginStatuTask>(PosterTo(_messages));
  task->SetScene(kind, scene, MakeRequestContext(callerTag));
  return Start(name, task);
}

int32_t LogicMgr::GetWeChatQrCode(const std::string& callerTag) {
  return StartThirdPartInfo(L"GetWeChatQrCode", 1, callerTag);
}

int32_t LogicMgr::GetWeChatQrCodeScanStatu(const std::string& scene, const std::string& callerTag) {
  return StartThirdPartStatu(L"GetWeChatQrCodeScanStatu", 1, scene, callerTag);
}

int32_t LogicMgr::GetQQLoginUrl(const std::string& callerTag) {
  return StartThirdPartInfo(L"GetQQLoginUrl", 2, callerTag);
}

int32_t LogicMgr::GetQQLoginStatu(const std::string& state, const std::string& callerTag) {
  return StartThirdPartStatu(L"GetQQLoginStatu", 2, state, callerTag);
}

// Both token and user id must be present; either one alone gives false. False also comes back when
// the task could not be started.
bool LogicMgr::CheckUserStatu() {
  const RequestContext context = MakeRequestContext("");
  if (context.loginToken.empty() || context.userId.empty()) return false;
  auto task = std::make_shared<CheckUserStatuTask>(PosterTo(_messages));
  task->SetRequestContext(context);
  return Start(L"CheckUserStatu", task) != 0;
}

int32_t LogicMgr::DownloadFile(int kind, const std::string& url, const std::string& itemId,
                               const std::string& callerTag, const std::string& secondTag,
                               const std::wstring& localPath) {
  MsgMgr& messages = _messages;
  auto task =
      std::make_shared<DownloadFileTask>([&messages](const std::shared_ptr<DownloadFileMsg>& msg) {
        messages.PostMsg(MSG_DOWNLOAD_FILE, msg);
      });
  task->AddDownload(kind, url, itemId, callerTag, secondTag, localPath);
  return Start(L"DownloadFile", task);
}

int32_t LogicMgr::FFMpeg(int funcType, const std::string& paramText, const std::string& callerTag,
                         const std::string& secondTag) {
  MsgMgr& messages = _messages;
  auto task =
      std::make_shared<FFMpegFuncTask>(funcType, callerTag, secondTag, paramText,
                                       [&messages](const std::shared_ptr<FFMpegFuncMsg>& msg) {
                                         messages.PostMsg(MSG_FFMPEG_FUNC, msg);
                                       });
  return Start(L"FFMpeg", task);
}

int32_t LogicMgr::StartClientConfig(const wchar_t* name, int32_t kind) {
  auto task = std::make_shared<GetClientConfigTask>(PosterTo(_messages));
  const RequestContext context = MakeRequestContext("");
  task->SetParam(kind, context.product, context.channel, context.loginToken, context.userId,
                 context.deviceNumber);
  return Start(name, task);
}

namespace {

// The catalogues are the task's kinds 1 to 4: a kind's record is at its distance from the first.
constexpr int32_t kFirstCatalogueKind = GetClientConfigTask::KIND_ANCHOR_LIST;
// Keeps index and kind in step at compile time: renumbering the kinds would otherwise make the
// states of two catalogues trade places or leave the table.
static_assert(GetClientConfigTask::KIND_BG_MUSIC_LIST == kFirstCatalogueKind + 1 &&
              GetClientConfigTask::KIND_TEXT_TEMPLATE_LIST == kFirstCatalogueKind + 2 &&
              GetClientConfigTask::KIND_AUDIO_EFFECT_LIST == kFirstCatalogueKind + 3);

// -1 for a kind that is no catalogue.
int CatalogueIndex(int32_t kind, int count) {
  // Widened to 64 bits so that the subtraction cannot overflow for a very low kind. With the first
  // kind at 1 and a count of 4, kind 3 gives index 2, while 0 gives -1 and 5 gives 4, both turned
  // into the answer -1.
  const int64_t at = int64_t{kind} - kFirstCatalogueKind;
  return at >= 0 && at < count ? static_cast<int>(at) : -1;
}

}  // namespace

LogicMgr::CatalogueRecord* LogicMgr::FindCatalogue(int32_t kind) {
  const int at = CatalogueIndex(kind, kCatalogueCount);
  return at < 0 ? nullptr : &_catalogues[at];
}

const LogicMgr::CatalogueRecord* LogicMgr::FindCatalogue(int32_t kind) const {
  const int at = CatalogueIndex(kind, kCatalogueCount);
  return at < 0 ? nullptr : &_catalogues[at];
}

LogicMgr::ListLoadState LogicMgr::CatalogueState(int32_t kind) const {
  const CatalogueRecord* record = FindCatalogue(kind);
  // A kind that is no catalogue reads as not requested, so this answer does not show that the kind
  // was wrong.
  return record ? record->state : LIST_NOT_REQUESTED;
}

LogicMgr::ListLoadState LogicMgr::GetAnchorListState() const {
  return CatalogueState(GetClientConfigTask::KIND_ANCHOR_LIST);
}

LogicMgr::ListLoadState LogicMgr::GetBgMusicListState() const {
  return CatalogueState(GetClientConfigTask::KIND_BG_MUSIC_LIST);
}

LogicMgr::ListLoadState LogicMgr::GetAudioEffectListState() const {
  return CatalogueState(GetClientConfigTask::KIND_AUDIO_EFFECT_LIST);
}

LogicMgr::ListLoadState LogicMgr::GetTextTemplateListState() const {
  return CatalogueState(GetClientConfigTask::KIND_TEXT_TEMPLATE_LIST);
}

// One path for the four catalogues. A 0 may mean already running, already loaded or not started,
// so callers should read the state rather than take 0 as a failure. LIST_FAILED has no early
// return, which makes the next call a new attempt.
int32_t LogicMgr::RequestCatalogue(int32_t kind, const wchar_t* name,
                                   void (LogicMgrUIHelper::*deliver)(bool)) {
  CatalogueRecord* record = FindCatalogue(kind);
  if (!_initialised || !record) return 0;
  // A reference into the table: the assignment below changes the stored record, which is what a
  // second call then sees.
  ListLoadState& state = record->state;
  if (state == LIST_REQUESTING) return 0;
  if (state == LIST_LOADED) {
    (_uiHelper.*deliver)(true);
    return 0;
  }
  state = LIST_REQUESTING;
  return StartClientConfig(name, kind);
}

// Writes reason only when it answers true; otherwise the caller's text stays as it was.
bool LogicMgr::CatalogueFailed(int32_t kind, std::wstring& reason) const {
  const CatalogueRecord* record = FindCatalogue(kind);
  if (!record || record->state != LIST_FAILED) return false;
  reason = record->reason;
  return true;
}

int32_t LogicMgr::GetAnchorList() {
  return RequestCatalogue(GetClientConfigTask::KIND_ANCHOR_LIST, L"GetAnchorList",
                          &LogicMgrUIHelper::OnGetAnchorList);
}

int32_t LogicMgr::GetBgMusicList() {
  return RequestCatalogue(GetClientConfigTask::KIND_BG_MUSIC_LIST, L"GetBgMusicList",
                          &LogicMgrUIHelper::OnGetBgMusicList);
}

int32_t LogicMgr::GetAudioEffectList() {
  return RequestCatalogue(GetClientConfigTask::KIND_AUDIO_EFFECT_LIST, L"GetAudioEffectList",
                          &LogicMgrUIHelper::OnGetAudioEffectList);
}

int32_t LogicMgr::GetTextTemplateList() {
  return RequestCatalogue(GetClientConfigTask::KIND_TEXT_TEMPLATE_LIST, L"GetTextTemplateList",
                          &LogicMgrUIHelper::OnGetTextTemplateList);
}

// Unlike the catalogues, the advert and address requests keep no state: each call while the
// manager is up asks the service again.
int32_t LogicMgr::GetSideAdv() {
  return StartClientConfig(L"GetSideAdv", GetClientConfigTask::KIND_SIDE_ADV);
}

int32_t LogicMgr::GetAlertAdv() {
  return StartClientConfig(L"GetAlertAdv", GetClientConfigTask::KIND_ALERT_ADV);
}

int32_t LogicMgr::GetClientUrlInfo() {
  return StartClientConfig(L"GetClientUrlInfo", GetClientConfigTask::KIND_CLIENT_URL_INFO);
}

// Blocks the caller in the modal progress window when it starts an install itself. A call made
// while that install runs skips the block and answers 1 at once if the plug-in is still
// incomplete.
int LogicMgr::CheckFFmpegPlugIn() {
  if (IsFFmpegPlugInInstalled()) return 0;
  // A second page asking while the progress window is up must not start a second install
  // into the same folder.
  if (!_pluginInstallRunning) {
    MsgMgr& messages = _messages;
    auto task = std::make_shared<InstallFFmpegPlugInTask>(
        [&messages](const std::shared_ptr<InstallFFmpegPlugInMsg>& msg) {
          messages.PostMsg(MSG_INSTALL_FFMPEG_PLUGIN, msg);
        });
    if (Start(L"InstallFFmpegPlugInTask", task) == 0) return 1;
    // Set only after the task was accepted, so a refused start leaves the next call free to try
    // again.
    _pluginInstallRunning = true;
    _uiHelper.ShowPlugInInstallProgress();
  }
  // Looks at the installation afresh after the progress window has gone, so the answer rests on
  // what is installed and not on how the window was closed.
  return IsFFmpegPlugInInstalled() ? 0 : 1;
}

bool LogicMgr::CheckUpdate() {
  if (_updateCheckState == 0) {
    auto task = std::make_shared<CheckUpdateTask>(PosterTo(_messages));
    task->SetRequestContext(MakeRequestContext(""));
    // A refused start leaves the state at 0, so the next call tries again. While the state is 2,
    // further calls start nothing and still answer true.
    if (Start(L"CheckUpdate", task) != 0) _updateCheckState = 2;
  }
  return true;
}

void LogicMgr::CommitFeedback(const std::string& content, const std::string& contact,
                              std::function<void(bool sent)> done) {
  auto task = std::make_shared<CommitFeedbackTask>();
  task->SetParam(MakeRequestContext(""), content, contact);
  // Passed without a move, because done is needed again below if the task does not start. In that
  // case it is called on the caller's own thread, before this method returns.
  task->SetDone(done);
  // A task that never starts never answers: the caller hears of it at once instead.
  if (Start(L"CommitFeedbackTask", task) == 0 && done) done(false);
}

// ---- cache paths

std::wstring LogicMgr::GetImageCachePath(const std::wstring& defaultExtension,
                                         const std::string& address) {
  return CachePath(GetStoreImageDir(), defaultExtension, address);
}

std::wstring LogicMgr::GetCachePathIn(const std::wstring& folder,
                                      const std::wstring& defaultExtension,
                                      const std::string& address) {
  return CachePath(folder, defaultExtension, address);
}

std::wstring LogicMgr::GetAudioCachePath(const std::wstring& defaultExtension,
                                         const std::string& address) {
  return CachePath(GetStoreAudioDir(), defaultExtension, address);
}

// The extension is taken as given and never read from the key. The same key and extension give the
// same path, so jobs that must not share a temp file need different keys.
std::wstring LogicMgr::GetTempFilePath(const std::wstring& extension, const std::string& key) {
  return GetStoreTempDir() + Utf8ToWide(GetStringMd5(key)) + extension;
}

// ---- main-window timers

std::shared_ptr<IMainWnd> LogicMgr::MainWnd() const {
  if (_ui == nullptr || !_uiHelper.IsDelivering()) return nullptr;
  return _ui->GetIMainWnd();
}

// To change the period of a running timer, call DisarmTimer first. A status timer armed with 6000
// ms and armed again with 60000 ms keeps firing at 6000, because its flag is still set.
void LogicMgr::ArmTimer(int timerId, int periodMs) {
  const auto mainWnd = MainWnd();
  if (!mainWnd || mainWnd->GetTimerFlag(timerId)) return;
  mainWnd->SetTimerFlag(timerId, true);
  mainWnd->StartTimer(timerId, periodMs);
}

// Clears the flag along with the timer; if the flag stayed set, ArmTimer would take the timer for
// running and never start it again. Calling it for a timer that was not armed is allowed, as
// UserLogout does.
void LogicMgr::DisarmTimer(int timerId) {
  const auto mainWnd = MainWnd();
  if (!mainWnd) return;
  mainWnd->SetTimerFlag(timerId, false);
  mainWnd->StopTimer(timerId);
}
