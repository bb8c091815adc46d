#include "Task/FFMpegFuncTask.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegParamCheck.h"
#include "base/AppPaths.h"
#include "base/FFmpegPlugin.h"
#include "base/FailureReason.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>

namespace {

struct WorkTable {
  std::mutex lock;
  std::map<int, FFMpegFuncTask::WorkFunction> functions;
};

WorkTable& Table() {
  static WorkTable table;
  return table;
}

std::wstring PlugInFolder(const std::string& utf8) {
  if (utf8.empty()) return {};
  std::error_code error;
  // The program is started with the job's folder as its working folder, where a relative
  // plug-in path would name another file.
  std::filesystem::path folder = std::filesystem::absolute(utf8, error);
  if (error) return {};
  std::wstring wide = platform::Utf8ToWideString(folder.string());
  if (wide.back() != L'/') wide += L'/';
  return wide;
}

// Why the output's folder cannot be made, as the user reads it. The store's "Temp" is the
// program's own folder in the store folder the settings name, never one the user chose for an
// output: a file in its place is told as that.
std::wstring OutputFolderReason(const FolderResult& folder) {
  const std::wstring storeTemp = StoredStoreTempDir();
  if ((folder.error == EEXIST || folder.error == ENOTDIR) && !storeTemp.empty() &&
      CollapseSeparators(folder.blocked + L"/") == CollapseSeparators(storeTemp)) {
    return L"文件存储目录里有同名文件，无法创建文件夹“Temp”";
  }
  return folder.Reason();
}

// The reason a failed job reports: one the work gave (the service's own words), else the cause
// the work handed back from below (a refused connection, a full disk, FFmpeg's complaint),
// else the work's failure text.
void FillFailureReason(FFMpegFuncMsg& msg) {
  if (msg.isSuccess || !GivenFailureReason(msg.result).empty()) return;
  std::string reason = platform::WideToUtf8String(FailureReasonText(msg.failureCause));
  if (reason.empty()) reason = msg.msg;
  if (!reason.empty()) msg.result["reason"] = reason;
}

// The jobs whose "output" names a file they write: the media jobs and speech synthesis.
bool WritesOutput(int funcType) {
  return FFMpegFuncTask::NeedsPlugIn(funcType, false) ||
         funcType == FFMPEG_FUNC_TEXT_TO_AUDIO_TRY || funcType == FFMPEG_FUNC_TEXT_TO_AUDIO;
}

}  // namespace

void FFMpegFuncTask::SetWorkFunction(int funcType, WorkFunction function) {
  WorkTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  if (function) {
    table.functions[funcType] = std::move(function);
  } else {
    table.functions.erase(funcType);
  }
}

FFMpegFuncTask::WorkFunction FFMpegFuncTask::GetWorkFunction(int funcType) {
  WorkTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  const auto it = table.functions.find(funcType);
  return it == table.functions.end() ? WorkFunction() : it->second;
}

bool FFMpegFuncTask::NeedsPlugIn(int funcType, bool getCover) {
  return (funcType >= FFMPEG_FUNC_PROCESS_3 && funcType <= FFMPEG_FUNC_VIDEO_DUBBING) ||
         (funcType == FFMPEG_FUNC_GET_MEDIA_INFO && getCover);
}

FFMpegFuncTask::FFMpegFuncTask(int funcType, std::string tag1, std::string tag2,
                               std::string paramText, Poster poster)
    : _funcType(funcType),
      _paramText(std::move(paramText)),
      _tag1(std::move(tag1)),
      _tag2(std::move(tag2)),
      _clock(GetTime64),
      _poster(std::move(poster)) {
  // Text that is not JSON leaves the parameters empty: every key reads as its default.
  ParseJson(_paramText, _params);
}

int32_t FFMpegFuncTask::Start(TaskMgr& taskMgr, int funcType, const std::string& tag1,
                              const std::string& tag2, const std::string& paramText) {
  return taskMgr.StartTask(L"FFMpeg",
                           std::make_shared<FFMpegFuncTask>(funcType, tag1, tag2, paramText));
}

std::shared_ptr<FFMpegFuncMsg> FFMpegFuncTask::MakeMsg() const {
  auto msg = std::make_shared<FFMpegFuncMsg>();
  msg->taskId = taskId;
  msg->funcType = _funcType;
  msg->paramText = _paramText;
  msg->tag1 = _tag1;
  msg->tag2 = _tag2;
  msg->errorCode = 0;
  return msg;
}

TaskFailureMsg FFMpegFuncTask::MakeFailureMsg() { return {MSG_FFMPEG_FUNC, MakeMsg()}; }

void FFMpegFuncTask::Post(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (_poster) {
    _poster(msg);
  } else {
    MsgMgr::Instance().PostMsg(MSG_FFMPEG_FUNC, msg);
  }
}

void FFMpegFuncTask::PostProgress(int progress) {
  auto msg = MakeMsg();
  msg->isResult = false;
  msg->isTaskFinish = false;
  msg->isSuccess = true;
  msg->progress = progress;
  Post(msg);
}

void FFMpegFuncTask::ResolveOutputPath() {
  if (!_params.isObject()) return;
  const Json::Value& output = _params["output"];
  if (!output.isString()) return;
  const std::string path = output.asString();
  if (path.empty() || path[0] == '/') return;
  // FFmpeg runs in the input's folder while the checks, the staging file and its clean-up are
  // ours: a relative output is read against the program's folder, as a relative input is,
  // before any of them sees it.
  _params["output"] = std::filesystem::absolute(path).string();
}

void FFMpegFuncTask::ReadCommonParams() {
  _channel = JsonGetString(_params, "channel", "");
  _subChannel = JsonGetString(_params, "subChannel", "");
  _loginToken = JsonGetString(_params, "loginToken", "");
  _userId = JsonGetString(_params, "id", "");
  _deviceId = JsonGetString(_params, "did", "");
  _ffmpegPath = PlugInFolder(JsonGetString(_params, "ffmpegpath", ""));
  _ffmpegExe = FFmpegProgramIn(_ffmpegPath);
}

bool FFMpegFuncTask::Dispatch(TaskContext* context, const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (_funcType < FFMPEG_FUNC_GET_MEDIA_INFO || _funcType > FFMPEG_FUNC_WORD_PARSE ||
      _funcType == FFMPEG_FUNC_RESERVED_2 || _funcType == FFMPEG_FUNC_RESERVED_24) {
    return false;
  }
  const WorkFunction function = GetWorkFunction(_funcType);
  if (!function) {
    msg->msg = "功能类型 " + std::to_string(_funcType) + " 在此版本中不可用";
    LOG_ERROR(L"function type %d is not available in this build", _funcType);
    return false;
  }
  return function(*this, context, msg);
}

void FFMpegFuncTask::Run(TaskContext* context) {
  auto msg = MakeMsg();
  msg->isResult = true;
  msg->isTaskFinish = true;
  msg->isSuccess = false;
  try {
    ResolveOutputPath();
    ReadCommonParams();
    const bool getCover = JsonGetBool("getcover", _params, false);
    if (NeedsPlugIn(_funcType, getCover) && !IsFFmpegPlugInInstalledIn(_ffmpegPath)) {
      msg->msg = "多媒体组件未安装！";
    } else if (std::string refused =
                   NeedsPlugIn(_funcType, false) ? CheckFFMpegParams(_params) : std::string();
               !refused.empty()) {
      LOG_ERROR(L"FFMpeg task type %d refused: %hs", _funcType, refused.c_str());
      msg->msg = std::move(refused);
    } else if (const FolderResult folder = MakeOutputFolder(
                   WritesOutput(_funcType)
                       ? platform::Utf8ToWideString(JsonGetString(_params, "output", ""))
                       : std::wstring());
               !folder) {
      // Found before any work is done or any service is paid: a job that cannot keep its
      // result says what stands in the way of its folder.
      const std::wstring reason = OutputFolderReason(folder);
      LOG_ERROR(L"FFMpeg task type %d: %ls", _funcType, reason.c_str());
      msg->msg = platform::WideToUtf8String(reason);
      msg->failureCause = folder.Cause();
    } else {
      const int64_t seconds = JsonGetInt64(_params, "fileduration", 0) / 1000;
      _mediaDuration = static_cast<int>(std::clamp<int64_t>(seconds, INT32_MIN, INT32_MAX));
      msg->isSuccess = Dispatch(context, msg);
    }
  } catch (const std::exception& e) {
    // A worker thread must not end the process; the caller still gets its one final answer.
    LOG_ERROR(L"FFMpeg task type %d failed: %hs", _funcType, e.what());
    msg->isSuccess = false;
    msg->msg = "任务执行失败!";
  } catch (...) {
    LOG_ERROR(L"FFMpeg task type %d failed", _funcType);
    msg->isSuccess = false;
    msg->msg = "任务执行失败!";
  }
  FillFailureReason(*msg);
  Post(msg);
}
