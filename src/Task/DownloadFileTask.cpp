/*
 * Downloads queued items on detached worker threads and reports each result as a message.
 * AddDownload fills the queue and StartWorkers tops up the threads; each WorkerLoop takes items
 * until the queue is empty or a quit is wanted, and DownloadOne does the naming and the transfer.
 * Run waits for the last worker before it posts the final message. _queueLock guards the queue,
 * _workerLock the worker count, the limit, the finished flag and the active transfers; the two are
 * not held together.
 */
#include "Task/DownloadFileTask.h"

#include "Task/DownloadFileNaming.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/Md5.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "net/HttpDownload.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How often Run looks at the quit flags while its workers download.
constexpr std::chrono::milliseconds kQuitPoll{100};
// A peer that accepts no connection in this time is not going to.
constexpr int kDownloadConnectTimeoutSeconds = 30;

// Service addresses may carry signatures in their query; the log keeps what finds the file.
std::wstring LoggableUrl(const std::string& url) {
  // Without a '?' find returns npos, and substr then keeps the whole address.
  return platform::Utf8ToWideString(url.substr(0, url.find('?')));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

DownloadFileTask::DownloadFileTask(Poster poster)
    : configFile(GetModuleDir() + L"data/config.ini"), _poster(std::move(poster)) {}

DownloadFileTask::~DownloadFileTask() = default;

int DownloadFileTask::ReadThreadLimit(const std::wstring& file) {
  const int limit = platform::GetPrivateProfileInt(L"param", L"downloadfilethreadcount",
                                                   kDefaultThreadCount, file);
  return limit < 1 ? kDefaultThreadCount : limit;
}

int DownloadFileTask::AddDownload(int kind, const std::string& url, const std::string& id,
                                  const std::string& callerTag, const std::string& secondTag,
                                  const std::wstring& localPath) {
  auto item = std::make_shared<DownloadFileTaskInfo>();
  item->kind = kind;
  item->url = url;
  item->id = id;
  item->callerTag = callerTag;
  item->secondTag = secondTag;
  item->localPath = localPath;
  {
    // The lock is confined to this block because StartWorkers takes it again, and std::mutex must
    // not be locked twice by one thread.
    std::lock_guard<std::mutex> guard(_queueLock);
    _queue.push_back(std::move(item));
  }
  StartWorkers();
  return 0;
}

TaskFailureMsg DownloadFileTask::MakeFailureMsg() {
  return {MSG_DOWNLOAD_FILE, std::make_shared<DownloadFileMsg>()};
}

// The context is null until Run stores it, so a check before that relies on quitRequested alone.
bool DownloadFileTask::QuitWanted() const {
  if (quitRequested) return true;
  const TaskContext* context = _context.load();
  return context != nullptr && context->cancelEvent != nullptr && context->cancelEvent->IsSet();
}

void DownloadFileTask::StartWorkers() {
  if (!running) return;
  std::size_t queued = 0;
  {
    std::lock_guard<std::mutex> guard(_queueLock);
    queued = _queue.size();
  }
  std::lock_guard<std::mutex> guard(_workerLock);
  // Tested under the lock Run holds while setting it, so no thread can start on the task after Run
  // has stopped waiting.
  if (_finished) return;
  // With 25 items queued, a limit of 10 and no worker running, 10 are started. A negative result
  // simply skips the loop.
  const int wanted = static_cast<int>(std::min<std::size_t>(queued, _limit)) - _runningWorkers;
  for (int i = 0; i < wanted; ++i) {
    // Counted before the thread exists: if the thread counted itself, Run could see zero and
    // finish while it was still starting.
    ++_runningWorkers;
    try {
      // Run waits until every worker has left, so the task outlives them all.
      std::thread(&DownloadFileTask::WorkerLoop, this).detach();
    } catch (const std::system_error& e) {
      // Takes back the count of the thread that never started; otherwise Run would wait for it for
      // ever. Workers already started carry on with the queue.
      --_runningWorkers;
      LOG_ERROR(L"DownloadFileTask could not start a worker: %hs", e.what());
      break;
    }
  }
}

void DownloadFileTask::WorkerLoop() {
  for (;;) {
    // Checked only between items, so an item once taken still gets its message, even when its
    // transfer is cut short.
    if (QuitWanted()) break;
    std::shared_ptr<DownloadFileTaskInfo> item;
    {
      std::lock_guard<std::mutex> guard(_queueLock);
      if (_queue.empty()) break;
      item = std::move(_queue.front());
      _queue.pop_front();
    }
    auto msg = std::make_shared<DownloadFileMsg>();
    msg->taskId = taskId;
    msg->isResult = true;
    msg->isTaskFinish = false;
    msg->errorCode = 0;
    msg->kind = item->kind;
    msg->url = item->url;
    msg->id = item->id;
    msg->callerTag = item->callerTag;
    msg->secondTag = item->secondTag;
    msg->isSuccess = DownloadOne(msg->localPath, *item, this);
    if (_poster) {
      _poster(msg);
    } else {
      MsgMgr::Instance().PostMsg(MSG_DOWNLOAD_FILE, msg);
    }
  }
  // Notified under the lock: once Run can take the lock again this thread touches the task no
  // more.
  std::lock_guard<std::mutex> guard(_workerLock);
  if (--_runningWorkers < 1) _allDone.notify_all();
}

// The caller must hold the worker lock. The pointers refer to local objects in DownloadOne, which
// removes them under the same lock before they are destroyed.
void DownloadFileTask::CancelTransfers() {
  for (HttpDownload* transfer : _transfers) transfer->Cancel();
}

void DownloadFileTask::Run(TaskContext* context) {
  LOG_INFO(L"start DownloadFileTask");
  // Stored before any worker starts, so that QuitWanted sees the cancel event from the first item
  // on.
  _context = context;
  {
    const int limit = ReadThreadLimit(configFile);
    std::lock_guard<std::mutex> guard(_workerLock);
    _limit = limit;
  }
  StartWorkers();
  {
    std::unique_lock<std::mutex> lock(_workerLock);
    bool cancelled = false;
    // The lock is released while waiting, which lets workers register transfers and leave. Each
    // timeout returns false and runs the body, with the lock held again, to look for a quit.
    while (!_allDone.wait_for(lock, kQuitPoll, [this] { return _runningWorkers < 1; })) {
      if (!cancelled && QuitWanted()) {
        LOG_INFO(L"DownloadFileTask quit requested, stopping %d transfer(s)",
                 static_cast<int>(_transfers.size()));
        cancelled = true;
      }
      // Also transfers that began after the first cancel.
      if (cancelled) CancelTransfers();
    }
    _finished = true;
  }
  {
    std::lock_guard<std::mutex> guard(_queueLock);
    // Items can remain after a quit or when no thread could be started. They get no message of
    // their own.
    if (!_queue.empty()) {
      LOG_INFO(L"DownloadFileTask dropped %d queued item(s)", static_cast<int>(_queue.size()));
    }
  }
  // Workers post before they lower the count, so this message is posted after those of all items.
  // It reports success even after a quit.
  auto done = std::make_shared<DownloadFileMsg>();
  done->taskId = taskId;
  done->isResult = true;
  done->isTaskFinish = true;
  done->isSuccess = true;
  done->errorCode = 0;
  if (_poster) {
    _poster(done);
  } else {
    MsgMgr::Instance().PostMsg(MSG_DOWNLOAD_FILE, done);
  }
  LOG_INFO(L"end DownloadFileTask");
}

bool DownloadFileTask::DownloadOneFile(std::wstring& localPath,
                                       const std::shared_ptr<DownloadFileTaskInfo>& item) {
  if (!item) return false;
  // Runs on the calling thread. Without an owner the transfer is not registered, so a task's quit
  // does not reach it.
  return DownloadOne(localPath, *item, nullptr);
}

// Settles the target path, returns early if the file is there, and otherwise transfers it. The
// path is handed out only on success; a null owner means no task to register with.
bool DownloadFileTask::DownloadOne(std::wstring& localPath, const DownloadFileTaskInfo& item,
                                   DownloadFileTask* owner) {
  localPath.clear();
  if (!IsFetchableUrl(item.url)) {
    LOG_ERROR(L"DownloadFileTask refused address %ls (id %hs)", LoggableUrl(item.url).c_str(),
              item.id.c_str());
    return false;
  }
  std::wstring folder;
  std::wstring path;
  bool generated = true;
  if (item.localPath.empty()) {
    folder = StoreFolderOfKind(item.kind);
  } else if (FolderExists(item.localPath)) {
    folder = item.localPath;
  } else {
    // The path names the file itself, so it is used as given and only its parent folder has to be
    // created.
    generated = false;
    path = item.localPath;
    folder = GetParentFolder(item.localPath);
  }
  if (folder.empty()) {
    LOG_ERROR(L"DownloadFileTask has no folder for id %hs", item.id.c_str());
    return false;
  }
  CreateDirectoryRecursive(folder);
  // Only an address without any '/' leaves the extension to the reply's content type.
  const bool extensionOpen = generated && item.url.find('/') == std::string::npos;
  // The name is the MD5 of the address plus its extension, so the same address leads to the same
  // file in a folder.
  if (generated) {
    if (folder.back() != L'/') folder += L'/';
    path =
        folder + platform::Utf8ToWideString(GetStringMd5(item.url)) + UrlSegmentExtension(item.url);
  }
  // This holds for a path given by the caller too: an existing file is kept, not replaced.
  if (RegularFileExists(path)) {
    localPath = path;
    return true;
  }

  HttpDownload download;
  download.connectTimeout = kDownloadConnectTimeoutSeconds;
  if (owner != nullptr) {
    // Registering and checking for a quit share one lock, so a transfer that begins after the quit
    // is cancelled here or by Run's next pass.
    std::lock_guard<std::mutex> guard(owner->_workerLock);
    owner->_transfers.insert(&download);
    if (owner->QuitWanted()) download.Cancel();
  }
  const bool ok =
      download.DownloadFile(nullptr, item.url, platform::WideToUtf8String(path), nullptr);
  if (owner != nullptr) {
    // Must happen before the local download object goes out of scope, or Run could cancel through
    // a dangling pointer.
    std::lock_guard<std::mutex> guard(owner->_workerLock);
    owner->_transfers.erase(&download);
  }
  if (!ok || !RegularFileExists(path)) {
    LOG_ERROR(L"DownloadFileTask download failed: %ls (id %hs, result %d)",
              LoggableUrl(item.url).c_str(), item.id.c_str(), download.LastResult());
    return false;
  }
  if (extensionOpen) {
    std::vector<std::string> lines;
    download.GetResponseHeaders(lines);
    std::wstring extension;
    // There is no break, so the last content type line decides if there are several.
    for (const std::string& line : lines) {
      const std::string lower = Lower(line);
      if (lower.find("content-type:") == std::string::npos) continue;
      extension = ExtensionForContentType(item.kind, lower);
    }
    // Kind 4 with an unknown content type gives no extension; the file then keeps its bare MD5
    // name.
    if (!extension.empty()) {
      const std::wstring named = path + extension;
      const std::string from = platform::WideToUtf8String(path);
      const std::string to = platform::WideToUtf8String(named);
      // On failure the file is removed as well, so an item reported as failed leaves nothing under
      // the unfinished name.
      if (std::rename(from.c_str(), to.c_str()) != 0) {
        LOG_ERROR(L"DownloadFileTask could not name %ls", named.c_str());
        ::unlink(from.c_str());
        return false;
      }
      path = named;
    }
  }
  localPath = path;
  return true;
}
