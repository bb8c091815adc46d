/*
 * Opens media players on a worker thread and delivers them on the UI thread. Prepare queues a job
 * under a fresh serial, Run opens and seeks a player for it, and HandOver passes the player to the
 * callback if that serial is still the key's latest. _lock guards _jobs, _done and _quit, which
 * both threads use.
 */
#include "dubbing/PreviewPlayerPrep.h"

#include "base/OtherThreadWork.h"
#include "media/MediaLibraryStart.h"
#include "media/QvMediaPlayer.h"

// _thread is declared last, so all that Run uses is built before it starts.
CPreviewPlayerPrep::CPreviewPlayerPrep(Ready ready)
    : _ready(std::move(ready)),
      _handOver([this](int) { HandOver(); }),
      _thread([this] { Run(); }) {}

CPreviewPlayerPrep::~CPreviewPlayerPrep() {
  _handOver.Close();
  {
    std::lock_guard<std::mutex> guard(_lock);
    _quit = true;
    _jobs.clear();
  }
  _wake.notify_all();
  _thread.join();
}

void CPreviewPlayerPrep::Prepare(const std::string& key, const std::wstring& path,
                                 int32_t positionMs) {
  // Bound here, on the UI thread, where the library's loading is begun and waited for; the
  // worker then only uses it.
  EnsureMediaPlayerInit();
  const uint64_t serial = ++_serial;
  _pending[key] = serial;
  {
    std::lock_guard<std::mutex> guard(_lock);
    for (auto it = _jobs.begin(); it != _jobs.end();) {
      it = it->key == key ? _jobs.erase(it) : it + 1;
    }
    _jobs.push_back({key, path, positionMs, serial});
  }
  _wake.notify_all();
}

// A job already queued still runs; HandOver then finds no entry for the key and lets the player
// go.
void CPreviewPlayerPrep::Cancel(const std::string& key) { _pending.erase(key); }

std::vector<std::string> CPreviewPlayerPrep::PendingKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, serial] : _pending) keys.push_back(key);
  return keys;
}

void CPreviewPlayerPrep::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> guard(_lock);
      _wake.wait(guard, [this] { return _quit || !_jobs.empty(); });
      if (_quit) return;
      job = std::move(_jobs.front());
      _jobs.pop_front();
    }
    auto player = std::make_unique<QvMediaPlayer>();
    if (player->Open(job.path) && player->_playback) player->_playback->Seek(job.positionMs);
    {
      std::lock_guard<std::mutex> guard(_lock);
      if (_quit) return;
      _done.emplace_back(std::move(job), std::move(player));
    }
    _handOver.Post(0);
  }
}

void CPreviewPlayerPrep::HandOver() {
  std::vector<std::pair<Job, std::unique_ptr<QvMediaPlayer>>> done;
  {
    std::lock_guard<std::mutex> guard(_lock);
    // Swapped out so that the callbacks run without the lock, which a Prepare called from one
    // would take again.
    done.swap(_done);
  }
  OtherThreadWork work;
  for (auto& [job, player] : done) {
    const auto it = _pending.find(job.key);
    // Asked for again, or given up, meanwhile: the player goes (on this thread, where it may
    // close its pipeline).
    if (it == _pending.end() || it->second != job.serial) continue;
    // Erased before the callback, so that a Prepare for the same key from within it keeps its new
    // entry.
    _pending.erase(it);
    _ready(job.key, std::move(player));
  }
}
