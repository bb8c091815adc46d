#include "media/SystemVolume.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/OnceWork.h"
#include "media/PulseLibrary.h"

namespace {

constexpr int kUnknownVolume = 50;
// A sound server that has not answered by then is treated as absent. Nobody waits for it but
// the asking thread.
constexpr auto kAnswerTimeout = std::chrono::seconds(10);
// The first call of a run has no earlier answer to give: it waits this long for the server's
// (a few milliseconds where one runs), so that a system muted before the start is told at the
// first play, and a server that never answers holds the window's thread no longer.
constexpr auto kFirstAnswerWait = std::chrono::milliseconds(60);

struct Query {
  bool done = false;
  int volume = kUnknownVolume;
};

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  if (eol != 0 || !info) {
    query->done = true;
    return;
  }
  query->volume = OutputVolumePercent(
      info->mute != 0, LoadPulseLibrary()->cvolume_max(&info->volume), PA_VOLUME_NORM);
  query->done = true;
}

// One question at a time, on a thread of its own; the last answer stands meanwhile.
class VolumeAsker {
 public:
  static VolumeAsker& Instance() {
    // Never destroyed: a question still on its way at the exit refers to it.
    static VolumeAsker* const asker = [] {
      auto* made = new VolumeAsker;
      std::atexit([] { Instance().LetGo(); });
      return made;
    }();
    return *asker;
  }
  int Last() const { return _last.load(); }
  // The last answer, after waiting up to `bound` when there has been none yet.
  int LastWaitingForFirst(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> guard(_answerLock);
    _answered.wait_for(guard, bound, [this] { return _hasAnswer; });
    return _last.load();
  }
  void Ask() {
    std::lock_guard<std::mutex> guard(_lock);
    if (_asking) {
      const COnceWork::State state = _asking->GetState();
      if (state == COnceWork::State::Running || state == COnceWork::State::Closed) return;
    }
    // An ended question's thread is joined here, at once.
    _asking = std::make_unique<COnceWork>([this] {
      const int volume = ReadSystemVolume();
      std::lock_guard<std::mutex> answer(_answerLock);
      _last = volume;
      _hasAnswer = true;
      _answered.notify_all();
    });
    _asking->Start();
  }

 private:
  // A question still asking at the exit is left to end on its own.
  void LetGo() {
    std::lock_guard<std::mutex> guard(_lock);
    if (_asking) _asking->Close(std::chrono::milliseconds(0));
  }
  std::mutex _lock;
  std::unique_ptr<COnceWork> _asking;
  std::atomic<int> _last{kUnknownVolume};
  std::mutex _answerLock;
  std::condition_variable _answered;
  bool _hasAnswer = false;
};

}  // namespace

int GetSystemVolume() {
  VolumeAsker& asker = VolumeAsker::Instance();
  asker.Ask();
  return asker.LastWaitingForFirst(kFirstAnswerWait);
}

void AskSystemVolume() { VolumeAsker::Instance().Ask(); }

int OutputVolumePercent(bool muted, uint32_t level, uint32_t normalLevel) {
  if (muted) return 0;
  if (normalLevel == 0) return kUnknownVolume;
  const uint64_t percent = static_cast<uint64_t>(level) * 100 / normalLevel;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

int ReadSystemVolume() {
  PulseQuery server(kAnswerTimeout);
  if (!server.Ready()) return kUnknownVolume;
  Query query;
  pa_operation* operation = server.Api().context_get_sink_info_by_name(
      server.Context(), "@DEFAULT_SINK@", OnSinkInfo, &query);
  if (!operation) return kUnknownVolume;
  const bool answered = server.RunUntil([&query] { return query.done; });
  if (!answered) server.Api().operation_cancel(operation);
  server.Api().operation_unref(operation);
  return answered ? query.volume : kUnknownVolume;
}
