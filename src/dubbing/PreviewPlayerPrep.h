#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/ThreadHandOver.h"

class QvMediaPlayer;

// Makes the preview's music and clip players ready on a thread of its own: opening a file reads
// its headers, and its first seek builds its pipeline and waits for its first samples, which on a
// busy machine held the window seconds. Each player comes back to the UI thread through the
// hand-over, opened and standing at the place asked for, and is used there alone from then on.
class CPreviewPlayerPrep {
 public:
  // On the UI thread; the player may have failed to open (no playback), and is the caller's.
  using Ready = std::function<void(const std::string& key, std::unique_ptr<QvMediaPlayer> player)>;

  explicit CPreviewPlayerPrep(Ready ready);
  // Waits for the player being made, if any; those asked for and not begun are dropped.
  ~CPreviewPlayerPrep();
  CPreviewPlayerPrep(const CPreviewPlayerPrep&) = delete;
  CPreviewPlayerPrep& operator=(const CPreviewPlayerPrep&) = delete;

  // UI thread. A later request for the same key takes the place of the earlier one.
  void Prepare(const std::string& key, const std::wstring& path, int32_t positionMs);
  // UI thread: whatever comes of the key's request is dropped.
  void Cancel(const std::string& key);
  bool Pending(const std::string& key) const { return _pending.count(key) != 0; }
  // UI thread: the keys asked for and not yet handed back.
  std::vector<std::string> PendingKeys() const;

 private:
  struct Job {
    std::string key;
    std::wstring path;
    int32_t positionMs = 0;
    uint64_t serial = 0;
  };

  void Run();
  void HandOver();

  Ready _ready;
  // UI thread only: the serial of each key's latest request.
  std::map<std::string, uint64_t> _pending;
  uint64_t _serial = 0;
  std::mutex _lock;
  std::condition_variable _wake;
  std::deque<Job> _jobs;
  std::vector<std::pair<Job, std::unique_ptr<QvMediaPlayer>>> _done;
  bool _quit = false;
  ThreadHandOver _handOver;
  std::thread _thread;
};
