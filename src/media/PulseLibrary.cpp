/*
 * Binds the sound server's client library at run time and puts short questions to the server
 * through it. LoadPulseLibrary fills one table of functions for the whole process; PulseQuery's
 * constructor takes it and runs its own loop until the connection is ready, has failed or is out
 * of time. The deadline is set once, so connecting and later RunUntil calls share it. Check
 * Ready() before using Api() or Context(), as either may have nothing behind it.
 */
#include "media/PulseLibrary.h"

#include "media/MediaLog.h"
#include "platform/LibraryLoader.h"
#include "platform/Unicode.h"

const PulseLibrary* LoadPulseLibrary() {
  // A static's initialiser runs once, even when several threads arrive together. A null outcome is
  // kept too, so a failed load is not tried again.
  static const PulseLibrary* const loaded = []() -> const PulseLibrary* {
    static PulseLibrary api;
    // Each name must stand beside the pointer of the same function, since a lookup by name cannot
    // check types. A pointer added to PulseLibrary needs an entry here or it stays null.
    const platform::OpenedLibrary library = platform::OpenLibrary(
        "libpulse.so.0",
        {{"pa_mainloop_new", api.mainloop_new},
         {"pa_mainloop_free", api.mainloop_free},
         {"pa_mainloop_get_api", api.mainloop_get_api},
         {"pa_mainloop_prepare", api.mainloop_prepare},
         {"pa_mainloop_poll", api.mainloop_poll},
         {"pa_mainloop_dispatch", api.mainloop_dispatch},
         {"pa_threaded_mainloop_new", api.threaded_new},
         {"pa_threaded_mainloop_free", api.threaded_free},
         {"pa_threaded_mainloop_start", api.threaded_start},
         {"pa_threaded_mainloop_stop", api.threaded_stop},
         {"pa_threaded_mainloop_lock", api.threaded_lock},
         {"pa_threaded_mainloop_unlock", api.threaded_unlock},
         {"pa_threaded_mainloop_wait", api.threaded_wait},
         {"pa_threaded_mainloop_signal", api.threaded_signal},
         {"pa_threaded_mainloop_get_api", api.threaded_api},
         {"pa_context_new", api.context_new},
         {"pa_context_set_state_callback", api.context_on_state},
         {"pa_context_connect", api.context_connect},
         {"pa_context_get_state", api.context_get_state},
         {"pa_context_disconnect", api.context_disconnect},
         {"pa_context_unref", api.context_unref},
         {"pa_context_get_sink_info_by_name", api.context_get_sink_info_by_name},
         {"pa_context_rttime_new", api.context_rttime_new},
         {"pa_rtclock_now", api.rtclock_now},
         {"pa_stream_new", api.stream_new},
         {"pa_stream_set_state_callback", api.stream_on_state},
         {"pa_stream_set_write_callback", api.stream_on_write},
         {"pa_stream_set_underflow_callback", api.stream_on_underflow},
         {"pa_stream_connect_playback", api.stream_connect},
         {"pa_stream_get_state", api.stream_state},
         {"pa_stream_write", api.stream_write},
         {"pa_stream_writable_size", api.stream_writable},
         {"pa_stream_get_latency", api.stream_latency},
         {"pa_stream_update_timing_info", api.stream_update_timing_info},
         {"pa_stream_get_timing_info", api.stream_timing_info},
         {"pa_stream_cork", api.stream_cork},
         {"pa_stream_flush", api.stream_flush},
         {"pa_stream_disconnect", api.stream_disconnect},
         {"pa_stream_unref", api.stream_unref},
         {"pa_operation_cancel", api.operation_cancel},
         {"pa_operation_unref", api.operation_unref},
         {"pa_cvolume_max", api.cvolume_max},
         {"pa_cvolume_set", api.cvolume_set},
         {"pa_usec_to_bytes", api.usec_to_bytes}},
        platform::LibraryLife::kStaysMapped);
    if (library.handle == nullptr) {
      MEDIA_LOG(3, L"sound server library not loaded: %ls",
                platform::Utf8ToWideString(library.error).c_str());
      return nullptr;
    }
    return &api;
  }();
  return loaded;
}

PulseQuery::PulseQuery(std::chrono::steady_clock::duration timeout)
    : _api(LoadPulseLibrary()), _deadline(std::chrono::steady_clock::now() + timeout) {
  // Each early return leaves _ready false and what was not made null, which the destructor relies
  // on.
  if (_api == nullptr) return;
  _loop = _api->mainloop_new();
  if (_loop == nullptr) return;
  _context = _api->context_new(_api->mainloop_get_api(_loop), "QvMediaPlayer");
  if (_context == nullptr) return;
  if (_api->context_connect(_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return;
  pa_context* context = _context;
  const PulseLibrary& api = *_api;
  // A context that has failed or ended also stops the wait; it can no longer become ready and
  // would otherwise use up the deadline.
  const bool settled = RunUntil([&api, context] {
    const pa_context_state_t state = api.context_get_state(context);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  _ready = settled && api.context_get_state(context) == PA_CONTEXT_READY;
  // RunUntil also gives false when the loop itself fails, so the clock is what tells a silent
  // server apart.
  _unanswered = !settled && std::chrono::steady_clock::now() >= _deadline;
}

// The context goes before the loop whose API it was made with.
PulseQuery::~PulseQuery() {
  if (_context != nullptr) {
    _api->context_disconnect(_context);
    _api->context_unref(_context);
  }
  if (_loop != nullptr) _api->mainloop_free(_loop);
}

bool PulseQuery::RunOnce() {
  // No time left must end here: pa_mainloop_prepare takes a negative timeout as waiting without
  // limit.
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
      _deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  // One turn of the loop is prepare, poll, dispatch, in that order; a negative result from one
  // skips the rest.
  return _api->mainloop_prepare(_loop, static_cast<int>(left.count())) >= 0 &&
         _api->mainloop_poll(_loop) >= 0 && _api->mainloop_dispatch(_loop) >= 0;
}
