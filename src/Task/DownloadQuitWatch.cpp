/*
 * The constructor starts a thread that alternates timed waits with the quit question, and the
 * destructor sets the stop flag, wakes the thread and joins it, so both references must stay valid
 * until then.
 */
#include "Task/DownloadQuitWatch.h"

#include "net/HttpDownload.h"

#include <chrono>

DownloadQuitWatch::DownloadQuitWatch(HttpDownload& download, std::function<bool()> quitWanted)
    : _download(download), _quitWanted(std::move(quitWanted)) {
  _thread = std::thread(&DownloadQuitWatch::Watch, this);
}

DownloadQuitWatch::~DownloadQuitWatch() {
  {
    std::lock_guard<std::mutex> guard(_lock);
    _stop = true;
  }
  _wake.notify_all();
  _thread.join();
}

void DownloadQuitWatch::Watch() {
  std::unique_lock<std::mutex> lock(_lock);
  // True only once _stop is set, so a timeout leads to another check.
  while (!_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return _stop; })) {
    if (_quitWanted()) {
      _download.Cancel();
      return;
    }
  }
}
