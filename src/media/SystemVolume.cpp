#include "media/SystemVolume.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kUnknownVolume = 50;
// A sound server that has not answered by then is treated as absent; the caller is the UI.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1500);

struct MainLoopDeleter {
  void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
  void operator()(pa_context* context) const {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};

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
  query->volume =
      OutputVolumePercent(info->mute != 0, pa_cvolume_max(&info->volume), PA_VOLUME_NORM);
  query->done = true;
}

// Runs the loop until done() holds or the time is up; false on time-out or loop failure.
template <typename Done>
bool RunUntil(pa_mainloop* loop, std::chrono::steady_clock::time_point deadline, Done done) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0) return false;
    if (pa_mainloop_poll(loop) < 0) return false;
    if (pa_mainloop_dispatch(loop) < 0) return false;
  }
  return true;
}

}  // namespace

int OutputVolumePercent(bool muted, uint32_t level, uint32_t normalLevel) {
  if (muted) return 0;
  if (normalLevel == 0) return kUnknownVolume;
  const uint64_t percent = static_cast<uint64_t>(level) * 100 / normalLevel;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

int GetSystemVolume() {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  std::unique_ptr<pa_mainloop, MainLoopDeleter> loop(pa_mainloop_new());
  if (!loop) return kUnknownVolume;
  std::unique_ptr<pa_context, ContextDeleter> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), "QvMediaPlayer"));
  if (!context) return kUnknownVolume;
  // Asking must not start a sound server as a side effect.
  if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return kUnknownVolume;
  }
  pa_context* ctx = context.get();
  const bool ready = RunUntil(loop.get(), deadline, [ctx] {
    const pa_context_state_t state = pa_context_get_state(ctx);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!ready || pa_context_get_state(ctx) != PA_CONTEXT_READY) return kUnknownVolume;

  Query query;
  pa_operation* operation =
      pa_context_get_sink_info_by_name(ctx, "@DEFAULT_SINK@", OnSinkInfo, &query);
  if (!operation) return kUnknownVolume;
  const bool answered = RunUntil(loop.get(), deadline, [&query] { return query.done; });
  if (!answered) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return answered ? query.volume : kUnknownVolume;
}
