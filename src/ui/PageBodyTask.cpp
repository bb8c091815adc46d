// The page's background jobs: the common keys, the road to the task list or straight to the
// task manager, the media information of listed files, output names and the tip line.
#include <ctime>
#include <set>

#include "base/FFmpegPlugin.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "duilib/UIManager.h"
#include "duilib/UIText.h"
#include "logic/DataMgr.h"
#include "logic/UserInfoMgr.h"
#include "platform/Unicode.h"
#include "ui/PageBody.h"
#include "ui/PageShell.h"
#include "ui/PageTaskHandOver.h"

namespace {

// Names handed out in this run: two jobs named in the same second must not share an output,
// since FFmpeg overwrites what it finds there.
std::set<std::wstring>& NamesHandedOut() {
  // Nothing removes a name, so it stays taken until the program ends, even when its job failed and
  // left no file.
  static std::set<std::wstring> names;
  return names;
}

}  // namespace

// Completes the caller's params in place and returns the id from the task list or the task
// manager, or -1 for a function type out of range.
int64_t CPageBody::StartPageTask(int funcType, Json::Value& params, bool showInTaskCenter,
                                 const Json::Value& extra) {
  // One comparison tests both ends: types 1 to 29 pass, 30 gives 29 and fails, and 0 gives -1,
  // which as unsigned is huge and fails too.
  if (static_cast<unsigned>(funcType - 1) > 28u) return -1;
  // JsonCpp takes string keys only on an object or a null value, so anything else is replaced
  // before the keys are set.
  if (!params.isObject()) params = Json::Value(Json::objectValue);
  const std::shared_ptr<ApplicationData> app = DataMgr::Instance().GetApplicationData();
  // These common keys overwrite values the caller may have put under the same names.
  params["ffmpegpath"] = platform::WideToUtf8String(GetFFmpegInstallPath());
  params["channel"] = app ? app->channel : std::string();
  params["subChannel"] = app ? app->subChannel : std::string();
  params["loginToken"] = UserInfoMgr::Instance().GetLoginToken();
  params["id"] = UserInfoMgr::Instance().GetUserId();
  params["did"] = app ? app->deviceId : std::string();

  const std::string paramText = JsonToString(params);
  const std::string kindText = std::to_string(_pageKind);
  // A null extra is sent as an empty object, so the receiver does not get the text "null".
  const std::string extraText =
      JsonToString(extra.isNull() ? Json::Value(Json::objectValue) : extra);
  // Media information queries skip the task list even when it was asked for. Other jobs also go
  // straight to the manager when no task list is there to take them.
  if (showInTaskCenter && funcType != FFMPEG_FUNC_GET_MEDIA_INFO) {
    if (IPageTaskHandOver* taskList = GetPageTaskHandOver()) {
      return taskList->AddTaskItem(extraText, _pageKind, funcType, paramText, kindText);
    }
  }
  return StartPageTaskDirectly(funcType, paramText, kindText, extraText);
}

void CPageBody::StartMediaInfoTask(const std::wstring& path) {
  _mediaInfoWaiting.push_back(path);
  StartWaitingMediaInfoTasks();
}

// Fills the free places up to kMediaInfoAtOnce. It runs when a file is queued and again when a
// running query ends, which keeps the queue moving. A skipped file takes no place.
void CPageBody::StartWaitingMediaInfoTasks() {
  while (_mediaInfoRunning.size() < kMediaInfoAtOnce && !_mediaInfoWaiting.empty()) {
    // The path is moved out first because pop_front destroys the element.
    const std::wstring path = std::move(_mediaInfoWaiting.front());
    _mediaInfoWaiting.pop_front();
    // Removed from the list while it waited: nobody wants its answer.
    if (!HasFilePath(path)) continue;
    Json::Value params(Json::objectValue);
    params["input"] = platform::WideToUtf8String(path);
    params["getcover"] = false;
    const int64_t id =
        StartPageTask(FFMPEG_FUNC_GET_MEDIA_INFO, params, false, Json::Value(Json::objectValue));
    // 0: the logic manager started nothing (it is not running, or is shutting down).
    if (id > 0) _mediaInfoRunning.insert(id);
  }
}

void CPageBody::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (!msg || msg->funcType != FFMPEG_FUNC_GET_MEDIA_INFO) return;
  // The place is freed before the success test, so a failed query does not block the queue. An id
  // this page did not start erases nothing, yet its result is still used below if the file is
  // listed.
  if (msg->isResult && _mediaInfoRunning.erase(msg->taskId) != 0) StartWaitingMediaInfoTasks();
  if (!msg->isSuccess) return;
  const Json::Value& result = msg->result;
  if (!result.isObject()) return;
  const std::wstring path = platform::Utf8ToWideString(JsonGetString(result, "file", ""));
  ToolFileInfoPtr record;
  // Answers are matched by path, so one for a file removed in the meantime is dropped.
  if (path.empty() || !FindFileRecordByPath(path, record)) return;
  record->videoFormat = JsonGetString(result, "videoFormat", "");
  record->audioFormat = JsonGetString(result, "audioFormat", "");
  record->duration = JsonGetInt64(result, "duration", 0);
  record->width = JsonGetInt(result, "width", 0);
  record->height = JsonGetInt(result, "height", 0);
  // width and height must be read before these two lines, since they stand in when the real size
  // is missing.
  record->realWidth = JsonGetInt(result, "realwidth", record->width);
  record->realHeight = JsonGetInt(result, "realheight", record->height);
  record->videoBitrate = JsonGetInt(result, "vbitrate", 0);
  UpdateFileItemStatus(record);
  UpdatePlayTime(0, -1);
  TimeBarReset(record->duration);
}

void CPageBody::OnDownloadFile(const std::shared_ptr<DownloadFileMsg>&) {}

// Picks a free path without creating the file. GetOutputDir must end with a separator, because the
// sub-folder or the name is joined straight on to it.
std::wstring CPageBody::MakeOutputFileName(const std::wstring& sourcePath, const std::wstring& ext,
                                           const std::wstring& tag, const std::wstring& subFolder) {
  std::wstring folder = GetOutputDir();
  if (!subFolder.empty()) folder += subFolder + L"/";
  // The time is read once, so the numbered tries below differ only in their number and in what is
  // shortened to fit it.
  const std::wstring time = L"_" + OutputTimeText(std::time(nullptr));
  std::wstring path = folder + OutputFileName(sourcePath, tag, time, ext);
  std::set<std::wstring>& handedOut = NamesHandedOut();
  // The plain name was the first try, so counting starts at 2. The set covers names whose files do
  // not exist yet, the disk check those left by earlier runs.
  for (int n = 2; handedOut.count(path) != 0 || RegularFileExists(path); ++n) {
    path = folder + OutputFileName(sourcePath, tag, time, ext, n);
  }
  handedOut.insert(path);
  return path;
}

bool CPageBody::ShowTip(const std::wstring& text) {
  MsgBoxParam box;
  box.title = L"温馨提示";
  box.text = text;
  box.iconKind = 1;
  box.showCancel = 0;
  GetPageShell().ShowMsgBox(nullptr, box);
  return true;
}

void CPageBody::UpdateLimitTip() {
  if (_textTip == nullptr) return;
  _textTip->SetText(LimitTipText(_pageKind).c_str());
}

void CPageBody::OnUserLogin() { UpdateLimitTip(); }

void CPageBody::OnUserLogout() { UpdateLimitTip(); }
