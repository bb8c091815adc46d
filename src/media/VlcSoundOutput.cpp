#include "media/VlcSoundOutput.h"

#include <pulse/pulseaudio.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "media/PulseLibrary.h"

namespace {

// How far ahead of the time it is heard a sample reaches the server: a level or a pause is
// heard that much later, and a busy machine has that long to write the next samples.
constexpr int64_t kAheadUs = 100000;
// A block this far from its place is moved there (silence before it, or its late part left out);
// closer, the sound runs on unbroken.
constexpr int64_t kPlaceToleranceUs = 20000;
constexpr int64_t kSoundSecondUs = 1000000;
// A sound server that has not taken the stream by then is taken for gone; a stop ends the wait
// sooner.
constexpr pa_usec_t kConnectUs = 5000000;
// Beyond what the server says it holds, how long the end of a play may take to be heard.
constexpr pa_usec_t kDrainSlackUs = 500000;
constexpr int64_t kDrainLongestUs = 5000000;

void UnrefOperation(const PulseLibrary& pa, pa_operation* operation) {
  if (operation != nullptr) pa.operation_unref(operation);
}

}  // namespace

struct VlcSoundOutput::State {
  // Guards the connection's making and unmaking (libvlc's threads) against the UI thread's
  // calls. Everything else is guarded by the loop's lock, which the server's callbacks hold.
  std::mutex lifetime;
  // A threaded loop with a context on it.
  struct Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
  };
  Connection connection;
  pa_stream* stream = nullptr;
  unsigned rate = 0;
  unsigned channels = 0;

  struct Block {
    std::vector<int16_t> samples;
    std::size_t used = 0;  // frames already written
    int64_t pts = 0;       // libvlc's clock: when the first frame is to be heard
  };
  std::deque<Block> queue;
  // The next block is placed by its time rather than run on from what was written.
  bool place = true;
  // No sound since the stream was made or flushed: nothing is written until the first block, so
  // that its silence before it is only as long as its time says.
  bool idle = true;
  // The server asked for samples that were not there; the next block is written at once.
  bool starved = false;
  bool corked = false;
  int64_t corkedAt = 0;
  bool held = false;
  bool aborted = false;
  bool draining = false;
  bool drainAsked = false;
  bool drained = false;
  // The stream's making, then the wait for a play's end, ends at the latest when this fires.
  pa_time_event* deadline = nullptr;
  bool timedOut = false;
  std::atomic<float> gain{1.0f};

  const PulseLibrary& pa() const { return *LoadPulseLibrary(); }
  bool Open() const { return stream != nullptr; }

  // --- the server's side, on its loop's thread with the loop's lock held ---
  static void OnStreamState(pa_stream* /*stream*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->pa().signal(state->connection.loop, 0);
  }
  static void OnDrained(pa_stream* /*stream*/, int /*success*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->drained = true;
    state->pa().signal(state->connection.loop, 0);
  }
  static void OnWritable(pa_stream* /*stream*/, size_t bytes, void* self) {
    static_cast<State*>(self)->Fill(bytes);
  }

  // How long a sample written now takes to be heard; 0 while the server cannot tell yet.
  int64_t LatencyUs() const {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa().stream_latency(stream, &latency, &negative) != 0) return 0;
    return negative != 0 ? -static_cast<int64_t>(latency) : static_cast<int64_t>(latency);
  }
  int64_t HeardAt(std::size_t framesAhead) const {
    return libvlc_clock() + LatencyUs() + static_cast<int64_t>(framesAhead) * kSoundSecondUs / rate;
  }

  void ArmDeadline(pa_usec_t fromNowUs) {
    DropDeadline();
    timedOut = false;
    deadline = pa().context_rttime_new(connection.context, pa().rtclock_now() + fromNowUs,
                                       OnDeadline, this);
  }
  void DropDeadline() {
    if (deadline == nullptr) return;
    pa().loop_api(connection.loop)->time_free(deadline);
    deadline = nullptr;
  }
  static void OnDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                         const struct timeval* /*when*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->timedOut = true;
    state->pa().signal(state->connection.loop, 0);
  }

  // No sound written yet and nothing asked of the server's end: after a flush or a new stream.
  // (A request of the server's that found nothing stays open through a flush: `starved`.)
  void StartOver() {
    place = true;
    idle = true;
    draining = false;
    drainAsked = false;
    drained = false;
  }

  void AskDrain() {
    if (drainAsked) return;
    drainAsked = true;
    UnrefOperation(pa(), pa().stream_drain(stream, OnDrained, this));
    // The server's answer does not always come (a stream that ran dry on a busy machine and
    // stopped waits for more before it plays the rest): what it holds has been heard by the end
    // of its latency, whatever it answers.
    const int64_t latency = std::clamp<int64_t>(LatencyUs(), 0, kDrainLongestUs);
    ArmDeadline(static_cast<pa_usec_t>(latency) + kDrainSlackUs);
  }

  void Fill(std::size_t bytes) {
    const std::size_t frames = bytes / (2 * channels);
    if (frames == 0) return;
    if (queue.empty() && draining) {
      // Nothing more is coming: what the server has plays out.
      AskDrain();
      return;
    }
    std::vector<int16_t> out;
    out.reserve(frames * channels);
    const float level = gain.load();
    while (out.size() < frames * channels && !queue.empty()) {
      Block& block = queue.front();
      const std::size_t blockFrames = block.samples.size() / channels;
      if (place) {
        const int64_t due = block.pts + static_cast<int64_t>(block.used) * kSoundSecondUs / rate;
        const int64_t early = due - HeardAt(out.size() / channels);
        if (early > kPlaceToleranceUs) {
          const std::size_t room = frames - out.size() / channels;
          const std::size_t silence =
              std::min<std::size_t>(room, static_cast<std::size_t>(early * rate / kSoundSecondUs));
          out.insert(out.end(), silence * channels, 0);
          // Placed once the silence before it is all written.
          if (silence == room) break;
        } else if (early < -kPlaceToleranceUs) {
          // Too late for its time: its late part goes unheard, the rest keeps the picture's pace.
          block.used += static_cast<std::size_t>(-early * rate / kSoundSecondUs);
          if (block.used >= blockFrames) {
            queue.pop_front();
            continue;
          }
        }
        place = false;
        idle = false;
      }
      const std::size_t take = std::min(blockFrames - block.used, frames - out.size() / channels);
      const int16_t* from = block.samples.data() + block.used * channels;
      for (std::size_t i = 0; i < take * channels; ++i) {
        const float value = static_cast<float>(from[i]) * level;
        out.push_back(static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f)));
      }
      block.used += take;
      if (block.used >= blockFrames) queue.pop_front();
    }
    if (out.size() < frames * channels && queue.empty() && !draining) {
      if (idle) {
        starved = true;
      } else {
        // The machine fell behind: silence keeps the stream going, and what comes next is placed
        // by its time.
        out.resize(frames * channels, 0);
        place = true;
      }
    }
    if (!out.empty()) {
      pa().stream_write(stream, out.data(), out.size() * sizeof(int16_t), nullptr, 0,
                        PA_SEEK_RELATIVE);
    }
  }

  void Cork(bool cork) {
    if (!Open() || corked == cork) return;
    corked = cork;
    UnrefOperation(pa(), pa().stream_cork(stream, cork ? 1 : 0, nullptr, nullptr));
  }
  // Silent from `date` on, libvlc's clock; a resume moves what is queued on by the pause.
  void CorkAt(int64_t date) {
    if (!corked) corkedAt = date;
    Cork(true);
  }

  // --- libvlc's side, on its own threads, one call at a time ---
  // With the loop's lock held: waits until done() holds, the player stops, or the deadline of
  // the stream's making passes, so that a server that stops answering holds no one.
  template <typename Done>
  bool WaitFor(Done done) {
    while (!done()) {
      if (aborted || timedOut) return false;
      pa().wait(connection.loop);
    }
    return true;
  }
  static void OnContextState(pa_context* /*context*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->pa().signal(state->connection.loop, 0);
  }

  bool Setup(unsigned* sampleRate, unsigned* channelCount) {
    // libvlc ends an output before it makes the next; should it not, the last one goes now.
    Cleanup();
    {
      std::lock_guard<std::mutex> guard(lifetime);
      // Two channels at most: libvlc mixes more down in its own channel order.
      *channelCount = std::clamp(*channelCount, 1u, 2u);
      rate = *sampleRate;
      channels = *channelCount;
      StartOver();
      starved = false;
      if (aborted || LoadPulseLibrary() == nullptr || rate == 0) return true;
      pa_threaded_mainloop* loop = pa().loop_new();
      if (loop == nullptr) return true;
      if (pa().loop_start(loop) < 0) {
        pa().loop_free(loop);
        return true;
      }
      connection.loop = loop;
    }
    // The waits below leave the lifetime lock free, so that a stop from the UI ends them.
    pa().lock(connection.loop);
    connection.context = pa().context_new(pa().loop_api(connection.loop), "QvMediaPlayer");
    bool ready = false;
    if (connection.context != nullptr) {
      ArmDeadline(kConnectUs);
      pa().context_on_state(connection.context, OnContextState, this);
      // Playing must not start a sound server as a side effect.
      ready =
          pa().context_connect(connection.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) == 0 &&
          WaitFor([this] {
            return !PA_CONTEXT_IS_GOOD(pa().context_get_state(connection.context)) ||
                   pa().context_get_state(connection.context) == PA_CONTEXT_READY;
          }) &&
          pa().context_get_state(connection.context) == PA_CONTEXT_READY;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16NE, rate, static_cast<uint8_t>(channels)};
    if (ready) stream = pa().stream_new(connection.context, "audio stream", &spec, nullptr);
    if (stream != nullptr) {
      pa().stream_on_state(stream, OnStreamState, this);
      pa().stream_on_write(stream, OnWritable, this);
      pa_buffer_attr attr;
      attr.maxlength = static_cast<uint32_t>(-1);
      attr.tlength = static_cast<uint32_t>(pa().usec_to_bytes(kAheadUs, &spec));
      attr.prebuf = static_cast<uint32_t>(-1);
      attr.minreq = static_cast<uint32_t>(-1);
      attr.fragsize = static_cast<uint32_t>(-1);
      // The stream's own volume and mute are given, unmuted and whole, so that a server which
      // remembers an earlier stream's (muted in the mixer once) does not start this one so.
      pa_cvolume whole;
      pa().cvolume_set(&whole, channels, PA_VOLUME_NORM);
      auto flags = static_cast<pa_stream_flags_t>(
          PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
          PA_STREAM_START_UNMUTED | (held ? PA_STREAM_START_CORKED : 0));
      corked = held;
      const bool connected =
          pa().stream_connect(stream, nullptr, &attr, flags, &whole, nullptr) == 0 &&
          WaitFor([this] {
            return !PA_STREAM_IS_GOOD(pa().stream_state(stream)) ||
                   pa().stream_state(stream) == PA_STREAM_READY;
          }) &&
          pa().stream_state(stream) == PA_STREAM_READY;
      if (!connected) DropStream();
    }
    DropDeadline();
    pa().unlock(connection.loop);
    return true;
  }

  // With the loop's lock held.
  void DropStream() {
    if (stream == nullptr) return;
    pa().stream_on_state(stream, nullptr, nullptr);
    pa().stream_on_write(stream, nullptr, nullptr);
    pa().stream_disconnect(stream);
    pa().stream_unref(stream);
    stream = nullptr;
  }

  void Cleanup() {
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) return;
    pa().lock(connection.loop);
    DropDeadline();
    DropStream();
    queue.clear();
    if (connection.context != nullptr) {
      pa().context_on_state(connection.context, nullptr, nullptr);
      pa().context_disconnect(connection.context);
      pa().context_unref(connection.context);
    }
    pa().unlock(connection.loop);
    pa().loop_stop(connection.loop);
    pa().loop_free(connection.loop);
    connection = {};
  }

  void Play(const void* samples, unsigned count, int64_t pts) {
    if (connection.loop == nullptr) return;
    pa().lock(connection.loop);
    // A stream the server dropped (it stopped or went away) takes nothing more: the picture
    // plays on without sound.
    if (Open() && !aborted && count > 0 && PA_STREAM_IS_GOOD(pa().stream_state(stream))) {
      const auto* from = static_cast<const int16_t*>(samples);
      queue.push_back({std::vector<int16_t>(from, from + count * channels), 0, pts});
      if (starved) {
        starved = false;
        Fill(pa().stream_writable(stream));
      }
    }
    pa().unlock(connection.loop);
  }

  void Pause(int64_t date) {
    if (connection.loop == nullptr) return;
    pa().lock(connection.loop);
    CorkAt(date);
    pa().unlock(connection.loop);
  }

  void Resume(int64_t date) {
    if (connection.loop == nullptr) return;
    pa().lock(connection.loop);
    if (corked && !held && !aborted) {
      // libvlc's clock stood still for the pause; what was queued before it moves on as much.
      const int64_t paused = date - corkedAt;
      for (Block& block : queue) block.pts += paused;
      place = true;
      Cork(false);
    }
    pa().unlock(connection.loop);
  }

  void Flush() {
    if (connection.loop == nullptr) return;
    pa().lock(connection.loop);
    queue.clear();
    if (Open()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
    StartOver();
    DropDeadline();
    pa().unlock(connection.loop);
  }

  // Returns once what was queued has been heard, or the player stops or fails.
  void Drain() {
    if (connection.loop == nullptr) return;
    pa().lock(connection.loop);
    draining = true;
    while (Open() && !aborted && !drained && !(drainAsked && timedOut) &&
           PA_STREAM_IS_GOOD(pa().stream_state(stream))) {
      if (queue.empty() && !corked) AskDrain();
      pa().wait(connection.loop);
    }
    DropDeadline();
    pa().unlock(connection.loop);
  }

  // --- the UI thread's side ---
  void HoldOrAbort(bool abort) {
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) {
      held = true;
      aborted = aborted || abort;
      return;
    }
    pa().lock(connection.loop);
    held = true;
    aborted = aborted || abort;
    CorkAt(libvlc_clock());
    if (abort) {
      queue.clear();
      if (Open()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
      pa().signal(connection.loop, 0);
    }
    pa().unlock(connection.loop);
  }
};

namespace {

VlcSoundOutput::State* StateOf(void* opaque) { return static_cast<VlcSoundOutput::State*>(opaque); }

int OnSetup(void** opaque, char* format, unsigned* rate, unsigned* channels) {
  std::memcpy(format, "S16N", 4);
  return StateOf(*opaque)->Setup(rate, channels) ? 0 : -1;
}
void OnCleanup(void* opaque) { StateOf(opaque)->Cleanup(); }
void OnPlay(void* opaque, const void* samples, unsigned count, int64_t pts) {
  StateOf(opaque)->Play(samples, count, pts);
}
void OnPause(void* opaque, int64_t date) { StateOf(opaque)->Pause(date); }
void OnResume(void* opaque, int64_t date) { StateOf(opaque)->Resume(date); }
void OnFlush(void* opaque, int64_t /*pts*/) { StateOf(opaque)->Flush(); }
void OnDrain(void* opaque) { StateOf(opaque)->Drain(); }

}  // namespace

bool VlcSoundOutput::ServerAnswers() {
  // Once one answered it is taken to stay; a missing one is asked again by the next player (a
  // refused connection costs nothing), as one may be started later.
  static std::atomic<bool> answered{false};
  if (answered.load()) return true;
  if (!PulseQuery(std::chrono::milliseconds(1500)).Ready()) return false;
  answered = true;
  return true;
}

VlcSoundOutput::VlcSoundOutput() : _state(std::make_unique<State>()) {}

VlcSoundOutput::~VlcSoundOutput() { _state->Cleanup(); }

void VlcSoundOutput::Attach(libvlc_media_player_t* player) {
  libvlc_audio_set_callbacks(player, OnPlay, OnPause, OnResume, OnFlush, OnDrain, _state.get());
  libvlc_audio_set_format_callbacks(player, OnSetup, OnCleanup);
}

void VlcSoundOutput::SetLevel(int volume) {
  const float share = std::max(volume, 0) / 100.0f;
  _state->gain = share * share * share;
}

void VlcSoundOutput::Hold() { _state->HoldOrAbort(false); }

void VlcSoundOutput::Abort() { _state->HoldOrAbort(true); }
