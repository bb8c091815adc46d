#include "media/VlcSoundOutput.h"

#include <pulse/pulseaudio.h>
#include <vlc/vlc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/Logger.h"
#include "media/PulseLibrary.h"

namespace {

// How far ahead of the time it is heard a sample reaches the server: a level or a pause is
// heard that much later, and a busy machine has that long to write the next samples.
constexpr int64_t kAheadUs = 100000;
// A block this far from its place is moved there (silence before it, or its late part left out);
// closer, the sound runs on unbroken.
constexpr int64_t kPlaceToleranceUs = 20000;
constexpr int64_t kSoundSecondUs = 1000000;
// The server starts playing once this much is written, rather than once its whole latency is
// (seconds on some sinks, where libvlc hands over a tenth ahead at the start), and again as soon
// after an underrun.
constexpr pa_usec_t kPrebufUs = 10000;
// A sound server that has not taken the stream by then is taken for gone; a stop ends the wait
// sooner.
constexpr pa_usec_t kConnectUs = 5000000;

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
  // The next block is placed by its time rather than run on from what was written; after an
  // underrun only a late block is moved.
  bool place = true;
  bool lateOnly = false;
  // No sound since the stream was made or flushed: nothing is written until the first block, so
  // that its silence before it is only as long as its time says.
  bool idle = true;
  // The server asked for samples that were not there; the next block is written at once.
  bool starved = false;
  // The cork asked for (a pause, ours or libvlc's) and the one the server has: a stream still
  // being made takes no cork, so it is given once the stream is ready.
  bool wantCorked = false;
  bool corked = false;
  // libvlc's clock stood still from here (its pause's date) until its resume.
  int64_t pausedAt = 0;
  bool vlcPaused = false;
  bool held = false;
  bool aborted = false;
  // A play's first placement is told in the log once: the latency the server reported then.
  bool told = false;
  // The stream's making ends at the latest when this fires.
  pa_time_event* deadline = nullptr;
  bool timedOut = false;
  std::atomic<float> gain{1.0f};

  const PulseLibrary& pa() const { return *LoadPulseLibrary(); }
  bool Open() const { return stream != nullptr; }

  // --- the server's side, on its loop's thread with the loop's lock held ---
  static void OnStreamState(pa_stream* /*stream*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->pa().threaded_signal(state->connection.loop, 0);
  }
  static void OnWritable(pa_stream* /*stream*/, size_t bytes, void* self) {
    static_cast<State*>(self)->Fill(bytes);
  }
  static void OnUnderflow(pa_stream* /*stream*/, void* self) {
    auto* state = static_cast<State*>(self);
    // The machine fell behind: what comes next is placed by its time again, its late part left
    // out, so that the sound does not stay behind the picture from here on. Never silence before
    // it: the server's latency reads low right after an underrun, and a block taken for early
    // would open a gap in the middle of the play.
    if (!state->idle) {
      state->place = true;
      state->lateOnly = true;
    }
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
    pa().threaded_api(connection.loop)->time_free(deadline);
    deadline = nullptr;
  }
  static void OnDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                         const struct timeval* /*when*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->timedOut = true;
    state->pa().threaded_signal(state->connection.loop, 0);
  }

  // No sound written yet and nothing asked of the server's end: after a flush or a new stream.
  // (A request of the server's that found nothing stays open through a flush: `starved`.)
  void StartOver() {
    place = true;
    lateOnly = false;
    idle = true;
    told = false;
  }

  void Fill(std::size_t bytes) {
    const std::size_t frames = bytes / (2 * channels);
    if (frames == 0) return;
    std::vector<int16_t> out;
    out.reserve(frames * channels);
    const float level = gain.load();
    while (out.size() < frames * channels && !queue.empty()) {
      Block& block = queue.front();
      const std::size_t blockFrames = block.samples.size() / channels;
      if (place) {
        const int64_t due = block.pts + static_cast<int64_t>(block.used) * kSoundSecondUs / rate;
        const int64_t latency = LatencyUs();
        const int64_t early = due - HeardAt(out.size() / channels);
        if (!told) {
          told = true;
          LOG_INFO(L"预览声音: 服务器延迟 %lld ms, 第一段早 %lld ms",
                   static_cast<long long>(latency / 1000), static_cast<long long>(early / 1000));
        }
        if (early > kPlaceToleranceUs && !lateOnly) {
          const std::size_t room = frames - out.size() / channels;
          const std::size_t silence =
              std::min<std::size_t>(room, static_cast<std::size_t>(early * rate / kSoundSecondUs));
          out.insert(out.end(), silence * channels, 0);
          // Placed once the silence before it is all written.
          if (silence == room) break;
        } else if (early < -kPlaceToleranceUs && !idle) {
          // Too late for its time in the middle of a play (the machine fell behind): its late
          // part goes unheard, the rest keeps the picture's pace. A play's start is heard whole.
          LOG_WARN(L"预览声音: 晚了 %lld ms, 略去 (服务器延迟 %lld ms)",
                   static_cast<long long>(-early / 1000), static_cast<long long>(latency / 1000));
          block.used += static_cast<std::size_t>(-early * rate / kSoundSecondUs);
          if (block.used >= blockFrames) {
            queue.pop_front();
            continue;
          }
        }
        place = false;
        lateOnly = false;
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
    // The server asks for as much as its latency holds while libvlc hands over a few blocks at a
    // time: what is missing is written as it comes. Silence in its place stood between the first
    // blocks of every play, heard as a click, and pushed the next ones late.
    if (out.size() < frames * channels && queue.empty()) starved = true;
    if (!out.empty()) {
      pa().stream_write(stream, out.data(), out.size() * sizeof(int16_t), nullptr, 0,
                        PA_SEEK_RELATIVE);
    }
  }

  // Gives the server the cork asked for, once the stream can take it.
  void ApplyCork() {
    if (!Open() || corked == wantCorked || pa().stream_state(stream) != PA_STREAM_READY) return;
    corked = wantCorked;
    UnrefOperation(pa(), pa().stream_cork(stream, corked ? 1 : 0, nullptr, nullptr));
  }
  void Uncork() {
    wantCorked = false;
    // What the server holds from before the pause plays first; the queue runs on from it, moved
    // only if it came late (a gap would be heard), and placed whole after a flush.
    place = true;
    lateOnly = !idle;
    ApplyCork();
  }

  // --- libvlc's side, on its own threads, one call at a time ---
  // With the loop's lock held: waits until done() holds, the player stops, or the deadline of
  // the stream's making passes, so that a server that stops answering holds no one.
  template <typename Done>
  bool WaitFor(Done done) {
    while (!done()) {
      if (aborted || timedOut) return false;
      pa().threaded_wait(connection.loop);
    }
    return true;
  }
  static void OnContextState(pa_context* /*context*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->pa().threaded_signal(state->connection.loop, 0);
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
      pa_threaded_mainloop* loop = pa().threaded_new();
      if (loop == nullptr) return true;
      if (pa().threaded_start(loop) < 0) {
        pa().threaded_free(loop);
        return true;
      }
      connection.loop = loop;
    }
    // The waits below leave the lifetime lock free, so that a stop from the UI ends them.
    pa().threaded_lock(connection.loop);
    connection.context = pa().context_new(pa().threaded_api(connection.loop), "QvMediaPlayer");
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
      pa().stream_on_underflow(stream, OnUnderflow, this);
      pa_buffer_attr attr;
      attr.maxlength = static_cast<uint32_t>(-1);
      attr.tlength = static_cast<uint32_t>(pa().usec_to_bytes(kAheadUs, &spec));
      attr.prebuf = static_cast<uint32_t>(pa().usec_to_bytes(kPrebufUs, &spec));
      attr.minreq = static_cast<uint32_t>(-1);
      attr.fragsize = static_cast<uint32_t>(-1);
      // The stream's own volume and mute are given, unmuted and whole, so that a server which
      // remembers an earlier stream's (muted in the mixer once) does not start this one so.
      pa_cvolume whole;
      pa().cvolume_set(&whole, channels, PA_VOLUME_NORM);
      auto flags = static_cast<pa_stream_flags_t>(
          PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
          PA_STREAM_START_UNMUTED | (wantCorked ? PA_STREAM_START_CORKED : 0));
      corked = wantCorked;
      const bool connected =
          pa().stream_connect(stream, nullptr, &attr, flags, &whole, nullptr) == 0 &&
          WaitFor([this] {
            return !PA_STREAM_IS_GOOD(pa().stream_state(stream)) ||
                   pa().stream_state(stream) == PA_STREAM_READY;
          }) &&
          pa().stream_state(stream) == PA_STREAM_READY;
      if (!connected) DropStream();
      // A pause or a play asked while the stream was being made.
      ApplyCork();
    }
    DropDeadline();
    pa().threaded_unlock(connection.loop);
    return true;
  }

  // With the loop's lock held.
  void DropStream() {
    if (stream == nullptr) return;
    pa().stream_on_state(stream, nullptr, nullptr);
    pa().stream_on_write(stream, nullptr, nullptr);
    pa().stream_on_underflow(stream, nullptr, nullptr);
    pa().stream_disconnect(stream);
    pa().stream_unref(stream);
    stream = nullptr;
  }

  void Cleanup() {
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    DropDeadline();
    DropStream();
    queue.clear();
    if (connection.context != nullptr) {
      pa().context_on_state(connection.context, nullptr, nullptr);
      pa().context_disconnect(connection.context);
      pa().context_unref(connection.context);
    }
    pa().threaded_unlock(connection.loop);
    pa().threaded_stop(connection.loop);
    pa().threaded_free(connection.loop);
    connection = {};
  }

  void Play(const void* samples, unsigned count, int64_t pts) {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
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
    pa().threaded_unlock(connection.loop);
  }

  void Pause(int64_t date) {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    vlcPaused = true;
    pausedAt = date;
    wantCorked = true;
    ApplyCork();
    pa().threaded_unlock(connection.loop);
  }

  void Resume(int64_t date) {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    if (vlcPaused) {
      // libvlc's clock stood still for the pause; what was queued before it moves on as much.
      const int64_t paused = date - pausedAt;
      for (Block& block : queue) block.pts += paused;
    }
    vlcPaused = false;
    if (!held && !aborted) Uncork();
    pa().threaded_unlock(connection.loop);
  }

  void Flush() {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    queue.clear();
    if (Open()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
    StartOver();
    DropDeadline();
    pa().threaded_unlock(connection.loop);
  }

  // --- the UI thread's side ---
  void HoldOrAbort(bool abort) {
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) {
      held = true;
      aborted = aborted || abort;
      wantCorked = true;
      return;
    }
    pa().threaded_lock(connection.loop);
    held = true;
    aborted = aborted || abort;
    wantCorked = true;
    ApplyCork();
    if (abort) {
      queue.clear();
      if (Open()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
    }
    // Ends a wait for the stream's making.
    pa().threaded_signal(connection.loop, 0);
    pa().threaded_unlock(connection.loop);
  }

  void Release() {
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) {
      held = false;
      wantCorked = aborted;
      return;
    }
    pa().threaded_lock(connection.loop);
    held = aborted;
    // Paused by libvlc too: its resume, a moment later, moves the queue on by its pause and
    // uncorks. Otherwise the pause never reached libvlc, and its clock never stopped.
    if (!vlcPaused && !aborted) Uncork();
    pa().threaded_unlock(connection.loop);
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
// libvlc's decoder waits in here, and a seek does not cancel a drain libvlc asked for once it had
// read the file to its end: the flush of a later seek and everything decoded after it waited
// behind it, and the rest of a play from a place before the end went unheard. What is queued
// plays out by itself.
void OnDrain(void* /*opaque*/) {}

// The answer to "does a sound server answer", asked on a thread of its own: a server that takes
// connections and answers none costs the window's thread nothing but the first wait.
class ServerQuestion {
 public:
  bool Answer() {
    std::unique_lock<std::mutex> guard(_lock);
    if (_answer == true) return true;
    AskUnlessKnown();
    // Only the first ask waits: there is no earlier answer to go by.
    if (!_answer)
      _answered.wait_for(guard, kWait + std::chrono::milliseconds(200),
                         [this] { return _answer.has_value(); });
    return _answer.value_or(false);
  }

  void Ask() {
    std::lock_guard<std::mutex> guard(_lock);
    AskUnlessKnown();
  }

 private:
  // With _lock held.
  void AskUnlessKnown() {
    if (_asking || _answer == true ||
        (_answer && std::chrono::steady_clock::now() - _answeredAt <= kNoKept))
      return;
    _asking = true;
    std::thread([this] {
      const bool ready = PulseQuery(kWait).Ready();
      std::lock_guard<std::mutex> inner(_lock);
      _answer = ready;
      _answeredAt = std::chrono::steady_clock::now();
      _asking = false;
      _answered.notify_all();
    }).detach();
  }

  static constexpr std::chrono::milliseconds kWait{1500};
  // A server may be started after the program: a "no" is asked again after this.
  static constexpr std::chrono::seconds kNoKept{30};
  std::mutex _lock;
  std::condition_variable _answered;
  bool _asking = false;
  std::optional<bool> _answer;
  std::chrono::steady_clock::time_point _answeredAt;
};

ServerQuestion& TheServerQuestion() {
  // Never destroyed: a question still on its way at the exit refers to it.
  static ServerQuestion* const question = new ServerQuestion;
  return *question;
}

}  // namespace

void VlcSoundOutput::AskServer() { TheServerQuestion().Ask(); }

bool VlcSoundOutput::ServerAnswers() { return TheServerQuestion().Answer(); }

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

void VlcSoundOutput::Release() { _state->Release(); }

void VlcSoundOutput::Abort() { _state->HoldOrAbort(true); }
