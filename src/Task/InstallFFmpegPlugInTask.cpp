/*
 * Puts an ffmpeg program under the plug-in folder from one of three sources, tried in order: a
 * symbolic link to the system's program, an archive already lying in the folder, or a download.
 * Run drives that order and posts one final result on each path it returns by, while OnProgress
 * posts percentages during a transfer. Linking and unpacking both empty the ffmpeg folder first
 * and let IsFFmpegPlugInInstalledIn decide whether they worked. Paths and addresses that Run fills
 * in stay in the task object.
 */
#include "Task/InstallFFmpegPlugInTask.h"

#include "Task/DownloadQuitWatch.h"

#include "Task/DownloadFileNaming.h"
#include "base/AppPaths.h"
#include "base/FFmpegPlugin.h"
#include "base/FileUtil.h"
#include "base/FileZip_LibZip.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "net/HttpDownload.h"
#include "net/ServiceSettings.h"
#include "platform/Unicode.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// A download server that accepts no connection in this time is not going to.
constexpr int kPlugInConnectTimeoutSeconds = 30;

// stat follows symbolic links, so a link to a program passes. The regular-file test is needed
// because folders usually carry the execute bit too.
bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

void RemoveFile(const std::wstring& path) { ::unlink(platform::WideToUtf8String(path).c_str()); }

}  // namespace

InstallFFmpegPlugInTask::InstallFFmpegPlugInTask(Poster poster) : _poster(std::move(poster)) {}

TaskFailureMsg InstallFFmpegPlugInTask::MakeFailureMsg() {
  return {MSG_INSTALL_FFMPEG_PLUGIN, std::make_shared<InstallFFmpegPlugInMsg>()};
}

std::wstring InstallFFmpegPlugInTask::FindSystemFFmpeg() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  const std::string folders = path;
  std::size_t start = 0;
  // The bound is <= so that an empty last entry ends the loop in the normal way. With
  // "/usr/bin:/bin", 13 characters long, start runs 0, 9, 14 and the loop stops.
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    // An empty entry means the working folder, which is nothing to trust a program from.
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/ffmpeg";
      if (IsExecutableFile(candidate)) return platform::Utf8ToWideString(candidate);
    }
    start = end + 1;
  }
  return {};
}

std::string InstallFFmpegPlugInTask::DefaultArchiveUrl() {
  const std::string product = platform::WideToUtf8String(GetChannel(L""));
  std::string host = GetServiceSetting(product, kKeyDownloadDomain, kDefaultDownloadDomain);
  while (!host.empty() && host.back() == '/') host.pop_back();
  // kFFmpegArchivePath starts with '/', so the host must have lost its own trailing slashes by now
  // or the address would hold a double one.
  return host + kFFmpegArchivePath;
}

// Either signal is enough to stop. _context is null until Run stores it, hence the pointer checks.
bool InstallFFmpegPlugInTask::QuitWanted() const {
  if (quitRequested) return true;
  return _context != nullptr && _context->cancelEvent != nullptr && _context->cancelEvent->IsSet();
}

void InstallFFmpegPlugInTask::Post(const std::shared_ptr<InstallFFmpegPlugInMsg>& msg) {
  msg->taskId = taskId;
  if (_poster) {
    _poster(msg);
  } else {
    MsgMgr::Instance().PostMsg(MSG_INSTALL_FFMPEG_PLUGIN, msg);
  }
}

void InstallFFmpegPlugInTask::OnProgress(int state, double total, double received, void* user) {
  auto* task = static_cast<InstallFFmpegPlugInTask*>(user);
  if (task == nullptr) return;
  // A total below 1 gives no usable percentage, and a total of 0 would divide by zero.
  if (state != kDownloadProgress || total < 1) return;
  int percent = static_cast<int>(received * 100 / total);
  if (percent > 100) percent = 100;
  // Only a rise is posted, so many small callbacks give at most 100 messages per download. 3 of 8
  // bytes gives 37, and further callbacks at 37 stay silent. The mark starts at 0, so 0 percent is
  // not reported.
  if (percent <= task->_highestPercent) return;
  task->_highestPercent = percent;
  auto msg = std::make_shared<InstallFFmpegPlugInMsg>();
  msg->isResult = false;
  msg->isTaskFinish = false;
  msg->isSuccess = true;
  msg->errorCode = 0;
  msg->progress = percent;
  task->Post(msg);
}

bool InstallFFmpegPlugInTask::LinkSystemProgram(const std::wstring& ffmpegDir) {
  // symlink fails when the name already exists, so an earlier install has to go before the link is
  // made.
  DeleteFolderTree(ffmpegDir);
  CreateDirectoryRecursive(ffmpegDir);
  const std::string target = platform::WideToUtf8String(systemFFmpeg);
  const std::string link = platform::WideToUtf8String(FFmpegProgramIn(ffmpegDir));
  // A link can be created to a target that does not exist, so the installed check runs as well.
  if (::symlink(target.c_str(), link.c_str()) != 0 || !IsFFmpegPlugInInstalledIn(ffmpegDir)) {
    LOG_ERROR(L"InstallFFmpegPlugInTask could not link the system program %ls",
              systemFFmpeg.c_str());
    ::unlink(link.c_str());
    return false;
  }
  LOG_INFO(L"InstallFFmpegPlugInTask linked the system program %ls", systemFFmpeg.c_str());
  return true;
}

bool InstallFFmpegPlugInTask::DownloadArchive(const std::wstring& archive) {
  // The archive holds a program the client runs: it comes only over verified TLS.
  if (strncasecmp(archiveUrl.c_str(), "https://", 8) != 0) {
    LOG_ERROR(L"InstallFFmpegPlugInTask refuses a plug-in address that is not https");
    return false;
  }
  // Without this reset, a second run of the same task would stay silent until it passed the
  // percentage reached before.
  _highestPercent = 0;
  HttpDownload download;
  download.connectTimeout = kPlugInConnectTimeoutSeconds;
  bool ok = false;
  {
    // The inner block destroys the watch, whose callback uses this task, before the outcome is
    // examined.
    DownloadQuitWatch watch(download, [this] { return QuitWanted(); });
    ok = download.DownloadFile(&InstallFFmpegPlugInTask::OnProgress, archiveUrl,
                               platform::WideToUtf8String(archive), this);
  }
  if (!ok || !RegularFileExists(archive)) {
    LOG_ERROR(L"InstallFFmpegPlugInTask download of the plug-in failed, result %d",
              download.LastResult());
    return false;
  }
  return true;
}

bool InstallFFmpegPlugInTask::UnpackArchive(const std::wstring& archive,
                                            const std::wstring& ffmpegDir) {
  DeleteFolderTree(ffmpegDir);
  CreateDirectoryRecursive(ffmpegDir);
  // The target is the plug-in folder and not ffmpegDir, because the archive is expected to bring
  // its own "ffmpeg/" folder.
  if (!UnzipFile(archive, pluginDir)) {
    LOG_ERROR(L"InstallFFmpegPlugInTask could not unpack %ls", archive.c_str());
    return false;
  }
  if (!IsFFmpegPlugInInstalledIn(ffmpegDir)) {
    LOG_ERROR(L"InstallFFmpegPlugInTask archive %ls holds no ffmpeg/ffmpeg program",
              archive.c_str());
    return false;
  }
  return true;
}

void InstallFFmpegPlugInTask::Run(TaskContext* context) {
  LOG_INFO(L"start InstallFFmpegPlugInTask");
  _context = context;
  auto result = std::make_shared<InstallFFmpegPlugInMsg>();
  result->isResult = true;
  result->isTaskFinish = true;
  // The result starts as a failure, so an early return can post it unchanged.
  result->isSuccess = false;
  result->errorCode = 0;

  if (pluginDir.empty()) pluginDir = GetPluginDir();
  // This check must come before back(), which is undefined on an empty string.
  if (pluginDir.empty()) {
    LOG_ERROR(L"InstallFFmpegPlugInTask has no plug-in folder");
    Post(result);
    return;
  }
  if (pluginDir.back() != L'/') pluginDir += L'/';
  const std::wstring ffmpegDir = pluginDir + L"ffmpeg/";

  if (useSystemFFmpeg) {
    if (systemFFmpeg.empty()) systemFFmpeg = FindSystemFFmpeg();
    // A failed link is not final: control falls through to the archive.
    if (!systemFFmpeg.empty() && LinkSystemProgram(ffmpegDir)) {
      result->isSuccess = true;
      Post(result);
      return;
    }
  }

  if (archiveUrl.empty()) archiveUrl = DefaultArchiveUrl();
  const std::wstring archive = pluginDir + L"ffmpeg.zip";
  // Tells an archive downloaded in this run from one found on disk, which decides below whether
  // another download is worthwhile.
  bool fresh = false;
  if (!RegularFileExists(archive)) {
    if (!DownloadArchive(archive)) {
      Post(result);
      return;
    }
    fresh = true;
  }
  bool installed = UnpackArchive(archive, ffmpegDir);
  if (!installed) {
    // Kept, a damaged archive would fail every later attempt the same way.
    RemoveFile(archive);
    // Only an archive found on disk earns a download here. One fetched moments ago is not fetched
    // again, so a run downloads at most once.
    if (!fresh && !QuitWanted()) {
      LOG_INFO(L"InstallFFmpegPlugInTask deleted a damaged archive, downloading it again");
      installed = DownloadArchive(archive) && UnpackArchive(archive, ffmpegDir);
      if (!installed) RemoveFile(archive);
    }
  }
  result->isSuccess = installed;
  Post(result);
  LOG_INFO(L"end InstallFFmpegPlugInTask");
}
