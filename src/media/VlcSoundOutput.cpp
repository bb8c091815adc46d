#include "media/VlcSoundOutput.h"

#include <pulse/pulseaudio.h>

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
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "media/PulseLibrary.h"
#include "media/SoundPlacement.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundServerQuestion.h"

namespace {

using sound_placement::Placing;

// The latency the stream asks of the server, which it asks to be written ahead (libvlc's thread
// writes beyond it, kHandedAheadUs). Not more: a server whose device is slow asks for this on
// top of the device's latency, so a longer wait put every block behind its time. A pause is heard
// at once all the same (the stream is corked), and a level too (what the server holds is written
// again at the new level).
constexpr int64_t kAheadUs = 200000;
// libvlc hands its sound over a second or so ahead of its time (1.1-1.35 s measured), a few
// blocks at a time; what was written is kept this long for a new level. Each block is written the
// moment it comes, beyond what the server asks for: the server asks a fiftieth of a second at a
// time and only the stream's own thread answered, which beside three busy threads a core went
// unscheduled for 100-200 ms while a second of sound waited here, so the server ran
// dry and the sound paused. So the server holds what libvlc has handed over, and the stream's
// thread only writes what came before the sound was placed; the last blocks of a file, after which
// libvlc hands nothing more, are written with the rest. The stream's latency stays the server's to
// set (kAheadUs): this only fills its buffer further, so the device's latency and the start's
// placement are as before; a pause corks, a seek flushes and a level is written again over all of
// it.
constexpr int64_t kHandedAheadUs = 2000000;
// What the server holds this close to being heard may already be on its way to the device: a
// new level is written from there on.
constexpr int64_t kRewriteMarginUs = 20000;
constexpr int64_t kSoundSecondUs = 1000000;
// The server starts playing once this much is written, rather than once its whole latency is
// (seconds on some sinks, where libvlc hands over a tenth ahead at the start), and again as soon
// after an underrun.
constexpr pa_usec_t kPrebufUs = 10000;
// A sound server that has not taken the stream by then is taken for gone; a stop ends the wait
// sooner.
constexpr pa_usec_t kConnectUs = 5000000;
// A server that went away is asked again at most this often while libvlc plays, so that the
// next play after it came back is heard.
constexpr int64_t kReconnectEveryUs = 200000;

void UnrefOperation(const PulseLibrary& pa, pa_operation* operation) {
  if (operation != nullptr) pa.operation_unref(operation);
}

// The ends of plays still being heard after libvlc stopped their sound: each waits out what
// its server held, and all of them are cut at once when any play starts or a player is stopped,
// so that an end never sounds over what comes next.
struct PlayingTails {
  std::mutex lock;
  std::condition_variable cut;
  uint64_t generation = 0;
};
PlayingTails& Tails() {
  // Never destroyed: a tail still being heard at the exit waits on it.
  static PlayingTails* const tails = new PlayingTails;
  return *tails;
}
void CutTails() {
  PlayingTails& tails = Tails();
  {
    std::lock_guard<std::mutex> guard(tails.lock);
    ++tails.generation;
  }
  tails.cut.notify_all();
}
// A held end is heard at most this long: a server that does not tell what it holds, or tells
// more, is not waited for longer.
constexpr int64_t kLongestTailUs = 1000000;

// What a stopped player's stream still holds, as its server tells it: asked on the tail's
// thread, answered on the stream's loop.
struct TailAccount {
  const PulseLibrary* pa = nullptr;
  int64_t bytesPerSecond = 0;
  bool answered = false;  // under Tails().lock
  int64_t heldUs = 0;     // under Tails().lock
};
void OnTailTiming(pa_stream* stream, int success, void* self) {
  auto* account = static_cast<TailAccount*>(self);
  const pa_timing_info* timing = success != 0 ? account->pa->stream_timing_info(stream) : nullptr;
  int64_t heldUs = kLongestTailUs;
  if (timing != nullptr && timing->write_index_corrupt == 0 && timing->read_index_corrupt == 0) {
    const int64_t bytes = std::max<int64_t>(timing->write_index - timing->read_index, 0);
    heldUs =
        bytes * kSoundSecondUs / account->bytesPerSecond + static_cast<int64_t>(timing->sink_usec);
  }
  LOG_INFO(L"预览声音: 结尾还有 %lld ms", static_cast<long long>(heldUs / 1000));
  {
    std::lock_guard<std::mutex> guard(Tails().lock);
    account->answered = true;
    account->heldUs = heldUs;
  }
  Tails().cut.notify_all();
}

// Lets the stream of a stopped player play what its server holds (the server is asked, since
// the last writes left its account unknown), for at most kLongestTailUs and until tails are cut,
// then drops it with its connection and loop. Nothing calls the player's state back.
void HearOut(pa_stream* stream, pa_context* context, pa_threaded_mainloop* loop,
             int64_t bytesPerSecond) {
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> guard(Tails().lock);
    generation = Tails().generation;
  }
  std::thread([stream, context, loop, bytesPerSecond, generation] {
    const PulseLibrary& pa = *LoadPulseLibrary();
    const auto started = std::chrono::steady_clock::now();
    TailAccount account{&pa, bytesPerSecond};
    pa.threaded_lock(loop);
    UnrefOperation(pa, pa.stream_update_timing_info(stream, OnTailTiming, &account));
    pa.threaded_unlock(loop);
    {
      PlayingTails& tails = Tails();
      std::unique_lock<std::mutex> guard(tails.lock);
      const auto cut = [&tails, generation] { return tails.generation != generation; };
      const auto longest = started + std::chrono::microseconds(kLongestTailUs);
      if (tails.cut.wait_until(guard, longest, [&] { return cut() || account.answered; }) &&
          !cut()) {
        const auto heard =
            std::chrono::steady_clock::now() + std::chrono::microseconds(account.heldUs);
        tails.cut.wait_until(guard, std::min(heard, longest), cut);
      }
    }
    // Dropping the connection cancels an answer still on its way: the account is not called
    // after this.
    pa.threaded_lock(loop);
    pa.stream_disconnect(stream);
    pa.stream_unref(stream);
    pa.context_disconnect(context);
    pa.context_unref(context);
    pa.threaded_unlock(loop);
    pa.threaded_stop(loop);
    pa.threaded_free(loop);
  }).detach();
}

}  // namespace

struct VlcSoundOutput::State {
  // Guards the connection's making and unmaking (libvlc's threads) against the UI thread's
  // calls. Everything else is guarded by the loop's lock, which the server's callbacks hold.
  std::mutex lifetime;
  // A threaded loop, with a context on it while the server is reached.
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

  // --- The output's one state ---
  // The server as reached: a stream being made, playing, or gone (it went away, or never
  // answered); a stream that is gone is made again at libvlc's next block.
  enum class Link { kNone, kMaking, kReady, kGone };
  Link link = Link::kNone;
  int64_t lastAttemptUs = 0;
  // How the next block is placed (SoundPlacement.h), and how late the play's start was heard.
  Placing placing = Placing::kStart;
  int64_t acceptedLateUs = 0;
  // Who wants the stream silent; it plays when nobody does. libvlc's pause ends with its resume,
  // ours with Release, a stop never.
  enum Silencer : unsigned { kVlcPause = 1, kHeld = 2, kAborted = 4 };
  unsigned silencers = 0;
  // The cork the server has (a stream still being made takes none: it is given once ready).
  bool corked = false;
  // The server asked for samples that were not there; the next block is written at once.
  bool starved = false;
  // The sound stood still from here until libvlc's resume: libvlc's pause's date, or our hold's
  // when that came first (libvlc's clock runs on until its own threads get to the pause, while
  // the server is silent from the hold on).
  int64_t pausedAt = 0;
  int64_t heldAt = 0;
  // The stream's making ends at the latest when this fires.
  pa_time_event* deadline = nullptr;
  bool timedOut = false;
  // What was written since the stream was made or flushed, before the level was given, as far
  // back as the server can hold: written again when the level changes.
  std::deque<int16_t> written;
  std::atomic<float> gain{1.0f};
  std::atomic<bool> handed{false};
  // The UI gave the output up: read by a wait that holds no lock of this state.
  std::atomic<bool> abortAsked{false};
  // Timing updates asked for and not yet answered: their answers call this state back, so a
  // stream with one on its way is not left to play out after the state may be gone.
  int timingAsked = 0;

  const PulseLibrary& pa() const { return *LoadPulseLibrary(); }
  bool Aborted() const { return (silencers & kAborted) != 0; }
  bool Ready() const { return link == Link::kReady && stream != nullptr; }

  // --- the server's side, on its loop's thread with the loop's lock held ---
  static void OnContextState(pa_context* context, void* self) {
    auto* state = static_cast<State*>(self);
    const pa_context_state_t now = state->pa().context_get_state(context);
    if (now == PA_CONTEXT_READY && state->stream == nullptr) {
      state->MakeStream();
    } else if (!PA_CONTEXT_IS_GOOD(now)) {
      state->Lost();
    }
    state->pa().threaded_signal(state->connection.loop, 0);
  }
  static void OnStreamState(pa_stream* stream, void* self) {
    auto* state = static_cast<State*>(self);
    const pa_stream_state_t now = state->pa().stream_state(stream);
    if (now == PA_STREAM_READY && state->link == Link::kMaking) {
      state->link = Link::kReady;
      state->DropDeadline();
      // A pause or a play asked while the stream was being made.
      state->ApplyCork();
    } else if (!PA_STREAM_IS_GOOD(now)) {
      state->Lost();
    }
    state->pa().threaded_signal(state->connection.loop, 0);
  }
  static void OnWritable(pa_stream* /*stream*/, size_t bytes, void* self) {
    static_cast<State*>(self)->Fill(bytes);
  }
  static void OnUnderflow(pa_stream* /*stream*/, void* self) {
    auto* state = static_cast<State*>(self);
    // The machine fell behind: what comes next is placed by its time again, its late part left
    // out, so that the sound does not stay behind the picture from here on.
    if (state->placing == Placing::kRunning) state->placing = Placing::kLateOnly;
  }
  static void OnTimingInfo(pa_stream* /*stream*/, int /*success*/, void* self) {
    auto* state = static_cast<State*>(self);
    if (state->timingAsked > 0) --state->timingAsked;
    if (state->starved && state->Ready()) {
      state->starved = false;
      state->Fill(state->pa().stream_writable(state->stream));
    }
  }
  static void OnDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                         const struct timeval* /*when*/, void* self) {
    auto* state = static_cast<State*>(self);
    state->timedOut = true;
    if (state->link == Link::kMaking) state->Lost();
    state->pa().threaded_signal(state->connection.loop, 0);
  }

  // The server went away or refused the stream: nothing is written until it is made again.
  // The stream and context are let go by the next attempt or the cleanup, outside their own
  // callbacks.
  void Lost() {
    if (link == Link::kGone) return;
    if (link == Link::kReady) LOG_WARN(L"预览声音: 声音服务器断开");
    link = Link::kGone;
    queue.clear();
  }

  // How long a sample written now takes to be heard; none while the server has not told it.
  std::optional<int64_t> LatencyUs() const {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa().stream_latency(stream, &latency, &negative) != 0) return std::nullopt;
    return negative != 0 ? -static_cast<int64_t>(latency) : static_cast<int64_t>(latency);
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

  // No sound written yet: after a flush or a new stream.
  void StartOver(Placing how) {
    placing = how;
    acceptedLateUs = 0;
    written.clear();
  }

  void Fill(std::size_t bytes) {
    const std::size_t frames = bytes / (2 * channels);
    if (frames == 0 || !Ready()) return;
    std::vector<int16_t> raw;
    raw.reserve(frames * channels);
    while (raw.size() < frames * channels && !queue.empty()) {
      Block& block = queue.front();
      const std::size_t blockFrames = block.samples.size() / channels;
      if (placing != Placing::kRunning) {
        // Placed once the server has told how long a sample takes to be heard: before that the
        // sound would be taken for early by the device's own latency, and heard after the
        // picture.
        const std::optional<int64_t> latency = LatencyUs();
        if (!latency) {
          starved = true;
          pa_operation* const asked = pa().stream_update_timing_info(stream, OnTimingInfo, this);
          if (asked != nullptr) ++timingAsked;
          UnrefOperation(pa(), asked);
          break;
        }
        const int64_t due = block.pts + static_cast<int64_t>(block.used) * kSoundSecondUs / rate;
        const int64_t heardAt = Vlc().libvlc_clock() + *latency +
                                static_cast<int64_t>(raw.size() / channels) * kSoundSecondUs / rate;
        const pa_timing_info* timing = pa().stream_timing_info(stream);
        const int64_t device = timing != nullptr ? static_cast<int64_t>(timing->sink_usec) : 0;
        // How far the device may have taken its sound ahead: its latency as last told goes up and
        // down as it takes each lot, and read 0 where it had taken 18 ms.
        const int64_t deviceAhead =
            timing != nullptr
                ? static_cast<int64_t>(std::max(timing->sink_usec, timing->configured_sink_usec))
                : 0;
        const sound_placement::Placement placement =
            sound_placement::Place(placing, due, heardAt, std::max(device, acceptedLateUs), rate,
                                   deviceAhead - std::max<int64_t>(*latency, 0));
        if (placing == Placing::kStart) acceptedLateUs = placement.acceptedLateUs;
        if (placing == Placing::kStart || placing == Placing::kAnew) {
          LOG_INFO(L"预览声音: 服务器延迟 %lld ms, 第一段早 %lld ms",
                   static_cast<long long>(*latency / 1000),
                   static_cast<long long>((due - heardAt) / 1000));
        }
        if (placement.silenceFrames > 0) {
          const std::size_t room = frames - raw.size() / channels;
          const std::size_t silence = std::min(room, placement.silenceFrames);
          raw.insert(raw.end(), silence * channels, 0);
          // Placed once the silence before it is all written.
          if (silence == room) break;
        } else if (placement.skipFrames > 0) {
          LOG_WARN(L"预览声音: 晚了 %lld ms, 略去 (服务器延迟 %lld ms, 设备 %lld ms)",
                   static_cast<long long>((heardAt - due) / 1000),
                   static_cast<long long>(*latency / 1000), static_cast<long long>(device / 1000));
          block.used += placement.skipFrames;
          if (block.used >= blockFrames) {
            queue.pop_front();
            continue;
          }
        }
        placing = Placing::kRunning;
      }
      const std::size_t take = std::min(blockFrames - block.used, frames - raw.size() / channels);
      const int16_t* from = block.samples.data() + block.used * channels;
      raw.insert(raw.end(), from, from + take * channels);
      block.used += take;
      if (block.used >= blockFrames) queue.pop_front();
    }
    // The server asks for as much as its latency holds while libvlc hands over a few blocks at a
    // time: what is missing is written as it comes. Silence in its place stood between the first
    // blocks of every play, heard as a click, and pushed the next ones late.
    if (raw.size() < frames * channels && queue.empty()) starved = true;
    if (raw.empty()) return;
    Write(raw, 0);
    written.insert(written.end(), raw.begin(), raw.end());
    const std::size_t keep =
        static_cast<std::size_t>((kAheadUs + kHandedAheadUs) * rate / kSoundSecondUs) * channels;
    if (written.size() > keep)
      written.erase(written.begin(), written.end() - static_cast<std::ptrdiff_t>(keep));
  }

  // Once placed, everything libvlc has handed over, whether or not the server asked for it yet.
  void WriteAhead() {
    if (!Ready() || placing != Placing::kRunning) return;
    std::size_t frames = 0;
    for (const Block& block : queue) frames += block.samples.size() / channels - block.used;
    if (frames > 0) Fill(frames * 2 * channels);
  }

  // Writes samples at the level set, `back` frames before the end of what was written.
  void Write(const std::vector<int16_t>& raw, std::size_t back) {
    const float level = gain.load();
    std::vector<int16_t> out(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const float value = static_cast<float>(raw[i]) * level;
      out[i] = static_cast<int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    }
    pa().stream_write(stream, out.data(), out.size() * sizeof(int16_t), nullptr,
                      -static_cast<int64_t>(back * channels * sizeof(int16_t)), PA_SEEK_RELATIVE);
  }

  // What the server holds and has not yet handed to the device, written again at the level now
  // set: a level (a muted range's start or end) is heard at once, not the server's latency
  // later.
  void Rewrite() {
    if (!Ready() || written.empty()) return;
    std::optional<int64_t> latency = LatencyUs();
    // The latency may read 0 while the server holds a second written ahead: what was written
    // beyond what the server last said it had read counts too (what it has read since is
    // dropped by the server when written again).
    const pa_timing_info* timing = pa().stream_timing_info(stream);
    if (timing != nullptr && timing->write_index_corrupt == 0 && timing->read_index_corrupt == 0 &&
        timing->write_index > timing->read_index) {
      const int64_t heldUs = (timing->write_index - timing->read_index) /
                             static_cast<int64_t>(2 * channels) * kSoundSecondUs / rate;
      latency = std::max(latency.value_or(0), heldUs);
    }
    if (!latency) return;
    const std::size_t frames = sound_placement::RewritableFrames(*latency, kRewriteMarginUs,
                                                                 written.size() / channels, rate);
    if (frames == 0) return;
    const std::vector<int16_t> raw(written.end() - static_cast<std::ptrdiff_t>(frames * channels),
                                   written.end());
    Write(raw, frames);
  }

  // Gives the server the cork asked for, once the stream can take it.
  void ApplyCork() {
    const bool wantCorked = silencers != 0;
    if (!Ready() || corked == wantCorked) return;
    corked = wantCorked;
    UnrefOperation(pa(), pa().stream_cork(stream, corked ? 1 : 0, nullptr, nullptr));
  }
  // What the server holds from before the pause plays first; the queue runs on from it, moved
  // only if it came late (a gap would be heard), and placed whole after a flush.
  void AddSilencer(unsigned who) {
    silencers |= who;
    ApplyCork();
  }
  void RemoveSilencer(unsigned who) {
    const bool wasSilent = silencers != 0;
    silencers &= ~who;
    if (wasSilent && silencers == 0 && placing == Placing::kRunning) placing = Placing::kLateOnly;
    ApplyCork();
  }

  // --- the connection, with the loop's lock held ---
  // Starts reaching the server: the context's and then the stream's callbacks carry it on.
  void Connect() {
    DropConnection();
    link = Link::kMaking;
    lastAttemptUs = Vlc().libvlc_clock();
    connection.context = pa().context_new(pa().threaded_api(connection.loop), "QvMediaPlayer");
    if (connection.context == nullptr) {
      link = Link::kGone;
      return;
    }
    ArmDeadline(kConnectUs);
    pa().context_on_state(connection.context, OnContextState, this);
    // Playing must not start a sound server as a side effect.
    if (pa().context_connect(connection.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) != 0)
      link = Link::kGone;
  }

  void MakeStream() {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, rate, static_cast<uint8_t>(channels)};
    stream = pa().stream_new(connection.context, "audio stream", &spec, nullptr);
    if (stream == nullptr) {
      Lost();
      return;
    }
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
    const bool silent = silencers != 0;
    auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
        PA_STREAM_START_UNMUTED | (silent ? PA_STREAM_START_CORKED : 0));
    corked = silent;
    starved = false;
    if (pa().stream_connect(stream, nullptr, &attr, flags, &whole, nullptr) != 0) Lost();
  }

  // With the loop's lock held: the stream calls this state back no more.
  void UnhookStream() {
    pa().stream_on_state(stream, nullptr, nullptr);
    pa().stream_on_write(stream, nullptr, nullptr);
    pa().stream_on_underflow(stream, nullptr, nullptr);
  }
  // With the loop's lock held.
  void DropStream() {
    if (stream == nullptr) return;
    UnhookStream();
    pa().stream_disconnect(stream);
    pa().stream_unref(stream);
    stream = nullptr;
    timingAsked = 0;
  }
  void DropConnection() {
    DropDeadline();
    DropStream();
    queue.clear();
    written.clear();
    if (connection.context != nullptr) {
      pa().context_on_state(connection.context, nullptr, nullptr);
      pa().context_disconnect(connection.context);
      pa().context_unref(connection.context);
      connection.context = nullptr;
    }
    link = Link::kNone;
  }

  // --- libvlc's side, on its own threads, one call at a time ---
  bool Setup(unsigned* sampleRate, unsigned* channelCount) {
    // libvlc ends an output before it makes the next; should it not, the last one goes now.
    Cleanup();
    {
      std::lock_guard<std::mutex> guard(lifetime);
      // A play that starts heard ends what an earlier end still plays; one made ready, held,
      // lets it play on until its play starts (Release).
      if ((silencers & kHeld) == 0) CutTails();
      // Two channels at most: libvlc mixes more down in its own channel order.
      *channelCount = std::clamp(*channelCount, 1u, 2u);
      rate = *sampleRate;
      channels = *channelCount;
      StartOver(Placing::kStart);
      if (Aborted() || LoadPulseLibrary() == nullptr || rate == 0) return true;
    }
    // A player made before the server's first answer waits for it here, on libvlc's thread, not
    // on the window's; a server that did not answer is not reached for again by this player,
    // whose picture plays on without sound.
    if (VlcSoundServerQuestion::Instance().Await([this] { return abortAsked.load(); }) !=
        VlcSoundServerQuestion::Answer::kAnswers) {
      LOG_WARN(L"预览声音: 声音服务器没有应答, 不出声播放");
      return true;
    }
    {
      std::lock_guard<std::mutex> guard(lifetime);
      if (Aborted()) return true;
      pa_threaded_mainloop* loop = pa().threaded_new();
      if (loop == nullptr) return true;
      if (pa().threaded_start(loop) < 0) {
        pa().threaded_free(loop);
        return true;
      }
      connection.loop = loop;
    }
    // The wait leaves the lifetime lock free, so that a stop from the UI ends it.
    pa().threaded_lock(connection.loop);
    Connect();
    while (link == Link::kMaking && !Aborted() && !timedOut) pa().threaded_wait(connection.loop);
    if (link != Link::kReady) Lost();
    DropDeadline();
    pa().threaded_unlock(connection.loop);
    return true;
  }

  void Cleanup() {
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    // Stopped while heard: libvlc's own stop at the end of its media (a user's stop and a pause
    // silence the output first), whose last moment the server still holds.
    if (Ready() && silencers == 0 && LetTailPlay()) return;
    DropConnection();
    pa().threaded_unlock(connection.loop);
    pa().threaded_stop(connection.loop);
    pa().threaded_free(connection.loop);
    connection = {};
  }

  void Play(const void* samples, unsigned count, int64_t pts) {
    if (count > 0) handed = true;
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    if (link == Link::kGone && !Aborted() &&
        Vlc().libvlc_clock() - lastAttemptUs >= kReconnectEveryUs) {
      // The server may be back: a stream is made anew, in step with the picture from its first
      // block, while the picture plays on.
      Connect();
      StartOver(Placing::kAnew);
    }
    if ((link == Link::kReady || link == Link::kMaking) && !Aborted() && count > 0) {
      const auto* from = static_cast<const int16_t*>(samples);
      queue.push_back({std::vector<int16_t>(from, from + count * channels), 0, pts});
      if (starved && Ready()) {
        starved = false;
        Fill(pa().stream_writable(stream));
      }
      WriteAhead();
    }
    pa().threaded_unlock(connection.loop);
  }

  void Pause(int64_t date) {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    pausedAt = (silencers & kHeld) != 0 ? std::min(date, heldAt) : date;
    AddSilencer(kVlcPause);
    pa().threaded_unlock(connection.loop);
  }

  void Resume(int64_t date) {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    if ((silencers & kVlcPause) != 0) {
      // The sound stood still for the pause; what was queued before it moves on as much, so
      // that it runs on from what the server held, nothing left out.
      const int64_t paused = date - pausedAt;
      for (Block& block : queue) block.pts += paused;
    }
    RemoveSilencer(kVlcPause);
    pa().threaded_unlock(connection.loop);
  }

  void Flush() {
    if (connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    queue.clear();
    if (Ready()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
    StartOver(Placing::kStart);
    pa().threaded_unlock(connection.loop);
  }

  // With the lifetime lock and the loop's lock held; the loop's lock is given up. The stream,
  // its connection and its loop go to a thread of their own, which drops them once what the
  // server holds was heard (or a play cut it); nothing of this state is called back meanwhile.
  bool LetTailPlay() {
    if (timingAsked > 0) return false;
    DropDeadline();
    UnhookStream();
    pa().context_on_state(connection.context, nullptr, nullptr);
    pa_stream* const tail = std::exchange(stream, nullptr);
    const Connection held = std::exchange(connection, {});
    queue.clear();
    written.clear();
    link = Link::kNone;
    pa().threaded_unlock(held.loop);
    HearOut(tail, held.context, held.loop, static_cast<int64_t>(rate) * 2 * channels);
    return true;
  }

  // --- the UI thread's side ---
  // Held until Release, or given up for good before the player stops.
  enum class Quieting { kHold, kAbort };
  void Quiet(Quieting how) {
    const bool abort = how == Quieting::kAbort;
    if (abort) {
      CutTails();
      // Ends a wait for the server's first answer.
      abortAsked = true;
      VlcSoundServerQuestion::Instance().Wake();
    }
    std::lock_guard<std::mutex> guard(lifetime);
    const unsigned who = abort ? kHeld | kAborted : kHeld;
    const int64_t now = Vlc().libvlc_clock();
    if (connection.loop == nullptr) {
      if ((silencers & kHeld) == 0) heldAt = now;
      silencers |= who;
      return;
    }
    pa().threaded_lock(connection.loop);
    if ((silencers & kHeld) == 0) heldAt = now;
    AddSilencer(who);
    if (abort) {
      queue.clear();
      if (Ready()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
    }
    // Ends a wait for the stream's making.
    pa().threaded_signal(connection.loop, 0);
    pa().threaded_unlock(connection.loop);
  }

  // Paused by libvlc too: its resume, a moment later, moves the queue on by its pause and
  // uncorks. Otherwise the pause never reached libvlc, and its clock never stopped.
  void Release() {
    CutTails();
    std::lock_guard<std::mutex> guard(lifetime);
    if (connection.loop == nullptr) {
      silencers &= ~kHeld;
      return;
    }
    pa().threaded_lock(connection.loop);
    RemoveSilencer(kHeld);
    pa().threaded_unlock(connection.loop);
  }

  void SetGain(float level) {
    std::lock_guard<std::mutex> guard(lifetime);
    if (gain.exchange(level) == level || connection.loop == nullptr) return;
    pa().threaded_lock(connection.loop);
    Rewrite();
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

}  // namespace

void VlcSoundOutput::AskServer() { VlcSoundServerQuestion::Instance().Ask(); }

bool VlcSoundOutput::ServerKnownAbsent() {
  return VlcSoundServerQuestion::Instance().Known() == VlcSoundServerQuestion::Answer::kNone;
}

VlcSoundOutput::VlcSoundOutput() : _state(std::make_unique<State>()) {}

VlcSoundOutput::~VlcSoundOutput() { _state->Cleanup(); }

void VlcSoundOutput::Attach(libvlc_media_player_t* player) {
  Vlc().libvlc_audio_set_callbacks(player, OnPlay, OnPause, OnResume, OnFlush, OnDrain,
                                   _state.get());
  Vlc().libvlc_audio_set_format_callbacks(player, OnSetup, OnCleanup);
}

void VlcSoundOutput::SetLevel(int volume) {
  const float share = std::max(volume, 0) / 100.0f;
  _state->SetGain(share * share * share);
}

void VlcSoundOutput::Hold() { _state->Quiet(State::Quieting::kHold); }

void VlcSoundOutput::Release() { _state->Release(); }

void VlcSoundOutput::Abort() { _state->Quiet(State::Quieting::kAbort); }

bool VlcSoundOutput::Handed() const { return _state->handed; }
