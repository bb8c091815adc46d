#pragma once

#include "Task/DownloadFileMsg.h"
#include "logic/BaseAsyncTask.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class HttpDownload;

// Fetches queued files on worker threads of its own, at most "downloadfilethreadcount" of
// "data/config.ini" at once, and posts one message per item and a final one when the queue
// is done. Items added before the task runs wait for Run.
class DownloadFileTask : public BaseAsyncTask {
 public:
  // Receives every message of the task; MsgMgr::Instance() under MSG_DOWNLOAD_FILE by default.
  using Poster = std::function<void(const std::shared_ptr<DownloadFileMsg>& msg)>;

  static constexpr int kDefaultThreadCount = 10;

  explicit DownloadFileTask(Poster poster = {});
  ~DownloadFileTask() override;

  int AddDownload(int kind, const std::string& url, const std::string& id,
                  const std::string& callerTag, const std::string& secondTag,
                  const std::wstring& localPath);
  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

  // One item, without a task: the file already present or downloaded now. False (and the
  // path left empty) when the address is refused or the transfer fails.
  static bool DownloadOneFile(std::wstring& localPath,
                              const std::shared_ptr<DownloadFileTaskInfo>& item);

  // The worker limit from the file: the default for a missing key, and also for 0, negative
  // or unreadable values, which would start no worker and leave the task waiting for ever.
  static int ReadThreadLimit(const std::wstring& configFile);

  // Seam: "data/config.ini" beside the program by default.
  std::wstring configFile;

 private:
  void StartWorkers();
  void WorkerLoop();
  bool QuitWanted() const;
  void CancelTransfers();
  static bool DownloadOne(std::wstring& localPath, const DownloadFileTaskInfo& item,
                          DownloadFileTask* owner);

  Poster _poster;
  std::atomic<TaskContext*> _context{nullptr};

  std::mutex _queueLock;
  std::deque<std::shared_ptr<DownloadFileTaskInfo>> _queue;

  std::mutex _workerLock;
  std::condition_variable _allDone;
  int _runningWorkers = 0;
  int _limit = kDefaultThreadCount;
  // Set once Run has seen every worker leave: nothing may start a worker on this task again.
  bool _finished = false;
  // Transfers in progress, so quitting can cut them short (guarded by the worker lock).
  std::set<HttpDownload*> _transfers;
};
