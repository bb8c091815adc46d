#include "media/SystemVolume.h"

#include <pulse/pulseaudio.h>

#include <chrono>

#include "media/PulseLibrary.h"

namespace {

constexpr int kUnknownVolume = 50;
// A sound server that has not answered by then is treated as absent; the caller is the UI.
constexpr auto kAnswerTimeout = std::chrono::milliseconds(1500);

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

}  // namespace

int OutputVolumePercent(bool muted, uint32_t level, uint32_t normalLevel) {
  if (muted) return 0;
  if (normalLevel == 0) return kUnknownVolume;
  const uint64_t percent = static_cast<uint64_t>(level) * 100 / normalLevel;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

int GetSystemVolume() {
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
