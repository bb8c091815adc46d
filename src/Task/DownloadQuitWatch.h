#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HttpDownload;

// Cancels a transfer once `quitWanted` answers true, checked every 100 ms for as long as the
// object lives. A stalled peer sends nothing that would reach the download's own callback, so
// the check cannot wait for one.
class DownloadQuitWatch {
 public:
  DownloadQuitWatch(HttpDownload& download, std::function<bool()> quitWanted);
  ~DownloadQuitWatch();
  DownloadQuitWatch(const DownloadQuitWatch&) = delete;
  DownloadQuitWatch& operator=(const DownloadQuitWatch&) = delete;

 private:
  void Watch();

  HttpDownload& _download;
  std::function<bool()> _quitWanted;
  std::mutex _lock;
  std::condition_variable _wake;
  bool _stop = false;
  std::thread _thread;
};
