#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

// The sound server's client library, bound when first needed rather than linked: loading it
// brings a dozen codec libraries that the program's start would otherwise wait for. It stays
// loaded, since the threads it starts can outlive a query or a stream.
struct PulseLibrary {
  // A loop run by its caller (a one-off query).
  decltype(&::pa_mainloop_new) mainloop_new = nullptr;
  decltype(&::pa_mainloop_free) mainloop_free = nullptr;
  decltype(&::pa_mainloop_get_api) mainloop_get_api = nullptr;
  decltype(&::pa_mainloop_prepare) mainloop_prepare = nullptr;
  decltype(&::pa_mainloop_poll) mainloop_poll = nullptr;
  decltype(&::pa_mainloop_dispatch) mainloop_dispatch = nullptr;
  // A loop on a thread of its own (a stream that plays).
  decltype(&::pa_threaded_mainloop_new) threaded_new = nullptr;
  decltype(&::pa_threaded_mainloop_free) threaded_free = nullptr;
  decltype(&::pa_threaded_mainloop_start) threaded_start = nullptr;
  decltype(&::pa_threaded_mainloop_stop) threaded_stop = nullptr;
  decltype(&::pa_threaded_mainloop_lock) threaded_lock = nullptr;
  decltype(&::pa_threaded_mainloop_unlock) threaded_unlock = nullptr;
  decltype(&::pa_threaded_mainloop_wait) threaded_wait = nullptr;
  decltype(&::pa_threaded_mainloop_signal) threaded_signal = nullptr;
  decltype(&::pa_threaded_mainloop_get_api) threaded_api = nullptr;
  // The connection.
  decltype(&::pa_context_new) context_new = nullptr;
  decltype(&::pa_context_set_state_callback) context_on_state = nullptr;
  decltype(&::pa_context_connect) context_connect = nullptr;
  decltype(&::pa_context_get_state) context_get_state = nullptr;
  decltype(&::pa_context_disconnect) context_disconnect = nullptr;
  decltype(&::pa_context_unref) context_unref = nullptr;
  decltype(&::pa_context_get_sink_info_by_name) context_get_sink_info_by_name = nullptr;
  decltype(&::pa_context_rttime_new) context_rttime_new = nullptr;
  decltype(&::pa_rtclock_now) rtclock_now = nullptr;
  // A playback stream.
  decltype(&::pa_stream_new) stream_new = nullptr;
  decltype(&::pa_stream_set_state_callback) stream_on_state = nullptr;
  decltype(&::pa_stream_set_write_callback) stream_on_write = nullptr;
  decltype(&::pa_stream_set_underflow_callback) stream_on_underflow = nullptr;
  decltype(&::pa_stream_connect_playback) stream_connect = nullptr;
  decltype(&::pa_stream_get_state) stream_state = nullptr;
  decltype(&::pa_stream_write) stream_write = nullptr;
  decltype(&::pa_stream_writable_size) stream_writable = nullptr;
  decltype(&::pa_stream_get_latency) stream_latency = nullptr;
  decltype(&::pa_stream_update_timing_info) stream_update_timing_info = nullptr;
  decltype(&::pa_stream_get_timing_info) stream_timing_info = nullptr;
  decltype(&::pa_stream_cork) stream_cork = nullptr;
  decltype(&::pa_stream_flush) stream_flush = nullptr;
  decltype(&::pa_stream_disconnect) stream_disconnect = nullptr;
  decltype(&::pa_stream_unref) stream_unref = nullptr;
  // Operations, volumes and sizes.
  decltype(&::pa_operation_cancel) operation_cancel = nullptr;
  decltype(&::pa_operation_unref) operation_unref = nullptr;
  decltype(&::pa_cvolume_max) cvolume_max = nullptr;
  decltype(&::pa_cvolume_set) cvolume_set = nullptr;
  decltype(&::pa_usec_to_bytes) usec_to_bytes = nullptr;
};

// Null when the library or one of these functions is missing: there is then no sound server to
// ask or play to.
const PulseLibrary* LoadPulseLibrary();

// A connection to the sound server on a loop this thread runs, for a question that must be
// answered by a deadline (the caller is the UI): never starts a server as a side effect.
class PulseQuery {
 public:
  explicit PulseQuery(std::chrono::steady_clock::duration timeout);
  ~PulseQuery();
  PulseQuery(const PulseQuery&) = delete;
  PulseQuery& operator=(const PulseQuery&) = delete;

  // Connected and ready by the deadline.
  bool Ready() const { return _ready; }
  // The deadline passed with the connection still on its way: a server took it and said
  // nothing (one that is not there refuses at once).
  bool Unanswered() const { return _unanswered; }
  const PulseLibrary& Api() const { return *_api; }
  pa_context* Context() const { return _context; }
  // Runs the loop until done() holds; false when the deadline passed or the loop failed first.
  template <typename Done>
  bool RunUntil(Done done) {
    while (!done()) {
      if (!RunOnce()) return false;
    }
    return true;
  }

 private:
  bool RunOnce();

  const PulseLibrary* _api = nullptr;
  std::chrono::steady_clock::time_point _deadline;
  pa_mainloop* _loop = nullptr;
  pa_context* _context = nullptr;
  bool _ready = false;
  bool _unanswered = false;
};
