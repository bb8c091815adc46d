#include "media/SystemVolume.h"

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

#include "platform/LibrarySymbols.h"

namespace {

// The sound server's library is loaded when the volume is first asked for, not with the
// program: it brings a dozen codec libraries whose loading the start-up would wait for.
struct PulseApi {
  decltype(&::pa_mainloop_new) mainloop_new = nullptr;
  decltype(&::pa_mainloop_free) mainloop_free = nullptr;
  decltype(&::pa_mainloop_get_api) mainloop_get_api = nullptr;
  decltype(&::pa_mainloop_prepare) mainloop_prepare = nullptr;
  decltype(&::pa_mainloop_poll) mainloop_poll = nullptr;
  decltype(&::pa_mainloop_dispatch) mainloop_dispatch = nullptr;
  decltype(&::pa_context_new) context_new = nullptr;
  decltype(&::pa_context_connect) context_connect = nullptr;
  decltype(&::pa_context_disconnect) context_disconnect = nullptr;
  decltype(&::pa_context_unref) context_unref = nullptr;
  decltype(&::pa_context_get_state) context_get_state = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
  decltype(&::pa_operation_cancel) operation_cancel = nullptr;
  decltype(&::pa_operation_unref) operation_unref = nullptr;
  decltype(&::pa_cvolume_max) cvolume_max = nullptr;
  bool loaded = false;
};

// Null when the library or one of its functions is missing: the volume is then unknown.
const PulseApi* Pulse() {
  static const PulseApi api = [] {
    PulseApi a;
    // Kept loaded: the library starts threads of its own that outlive a query.
    void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return a;
    a.loaded = platform::ResolveSymbol(library, "pa_mainloop_new", a.mainloop_new) &&
               platform::ResolveSymbol(library, "pa_mainloop_free", a.mainloop_free) &&
               platform::ResolveSymbol(library, "pa_mainloop_get_api", a.mainloop_get_api) &&
               platform::ResolveSymbol(library, "pa_mainloop_prepare", a.mainloop_prepare) &&
               platform::ResolveSymbol(library, "pa_mainloop_poll", a.mainloop_poll) &&
               platform::ResolveSymbol(library, "pa_mainloop_dispatch", a.mainloop_dispatch) &&
               platform::ResolveSymbol(library, "pa_context_new", a.context_new) &&
               platform::ResolveSymbol(library, "pa_context_connect", a.context_connect) &&
               platform::ResolveSymbol(library, "pa_context_disconnect", a.context_disconnect) &&
               platform::ResolveSymbol(library, "pa_context_unref", a.context_unref) &&
               platform::ResolveSymbol(library, "pa_context_get_state", a.context_get_state) &&
               platform::ResolveSymbol(library, "pa_context_get_sink_info_by_name",
                                       a.context_get_sink_info_by_name) &&
               platform::ResolveSymbol(library, "pa_operation_cancel", a.operation_cancel) &&
               platform::ResolveSymbol(library, "pa_operation_unref", a.operation_unref) &&
               platform::ResolveSymbol(library, "pa_cvolume_max", a.cvolume_max);
    return a;
  }();
  return api.loaded ? &api : nullptr;
}

constexpr int kUnknownVolume = 50;
// A sound server that has not answered by then is treated as absent; the caller is the UI.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1500);

struct MainLoopDeleter {
  void operator()(pa_mainloop* loop) const { Pulse()->mainloop_free(loop); }
};
struct ContextDeleter {
  void operator()(pa_context* context) const {
    Pulse()->context_disconnect(context);
    Pulse()->context_unref(context);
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
      OutputVolumePercent(info->mute != 0, Pulse()->cvolume_max(&info->volume), PA_VOLUME_NORM);
  query->done = true;
}

// Runs the loop until done() holds or the time is up; false on time-out or loop failure.
template <typename Done>
bool RunUntil(const PulseApi& pa, pa_mainloop* loop, std::chrono::steady_clock::time_point deadline,
              Done done) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (pa.mainloop_prepare(loop, static_cast<int>(left.count())) < 0) return false;
    if (pa.mainloop_poll(loop) < 0) return false;
    if (pa.mainloop_dispatch(loop) < 0) return false;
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
  const PulseApi* pulse = Pulse();
  if (pulse == nullptr) return kUnknownVolume;
  const PulseApi& pa = *pulse;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  std::unique_ptr<pa_mainloop, MainLoopDeleter> loop(pa.mainloop_new());
  if (!loop) return kUnknownVolume;
  std::unique_ptr<pa_context, ContextDeleter> context(
      pa.context_new(pa.mainloop_get_api(loop.get()), "QvMediaPlayer"));
  if (!context) return kUnknownVolume;
  // Asking must not start a sound server as a side effect.
  if (pa.context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return kUnknownVolume;
  }
  pa_context* ctx = context.get();
  const bool ready = RunUntil(pa, loop.get(), deadline, [&pa, ctx] {
    const pa_context_state_t state = pa.context_get_state(ctx);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!ready || pa.context_get_state(ctx) != PA_CONTEXT_READY) return kUnknownVolume;

  Query query;
  pa_operation* operation =
      pa.context_get_sink_info_by_name(ctx, "@DEFAULT_SINK@", OnSinkInfo, &query);
  if (!operation) return kUnknownVolume;
  const bool answered = RunUntil(pa, loop.get(), deadline, [&query] { return query.done; });
  if (!answered) pa.operation_cancel(operation);
  pa.operation_unref(operation);
  return answered ? query.volume : kUnknownVolume;
}
