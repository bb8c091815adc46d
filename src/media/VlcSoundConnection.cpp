#include "media/VlcSoundState.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "base/Logger.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundServerQuestion.h"

void VlcSoundOutput::State::OnContextState(pa_context* context, void* self) {
  auto* state = static_cast<State*>(self);
  const pa_context_state_t now = state->pa().context_get_state(context);
  if (now == PA_CONTEXT_READY && state->stream == nullptr) {
    state->MakeStream();
  } else if (!PA_CONTEXT_IS_GOOD(now)) {
    state->Lost();
  }
  state->pa().threaded_signal(state->connection.loop, 0);
}

void VlcSoundOutput::State::OnStreamState(pa_stream* stream, void* self) {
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

void VlcSoundOutput::State::OnDeadline(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                       const struct timeval* /*when*/, void* self) {
  auto* state = static_cast<State*>(self);
  state->timedOut = true;
  if (state->link == Link::kMaking) state->Lost();
  state->pa().threaded_signal(state->connection.loop, 0);
}

void VlcSoundOutput::State::OnStartWaitOver(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                            const struct timeval* /*when*/, void* self) {
  auto* state = static_cast<State*>(self);
  state->startWaitOver = true;
  state->pa().threaded_signal(state->connection.loop, 0);
}

// The server went away or refused the stream: nothing is written until it is made again.
// The stream and context are let go by the next attempt or the cleanup, outside their own
// callbacks.
void VlcSoundOutput::State::Lost() {
  if (link == Link::kGone) return;
  if (link == Link::kReady) LOG_WARN(L"预览声音: 声音服务器断开");
  link = Link::kGone;
  queue.clear();
}

void VlcSoundOutput::State::ArmDeadline(pa_usec_t fromNowUs) {
  DropDeadline();
  timedOut = false;
  deadline =
      pa().context_rttime_new(connection.context, pa().rtclock_now() + fromNowUs, OnDeadline, this);
}

void VlcSoundOutput::State::DropDeadline() {
  if (deadline == nullptr) return;
  pa().threaded_api(connection.loop)->time_free(deadline);
  deadline = nullptr;
}

void VlcSoundOutput::State::ArmStartWait() {
  startWaitOver = false;
  if (connection.context == nullptr) return;
  startWait = pa().context_rttime_new(connection.context, pa().rtclock_now() + kSetupWaitUs,
                                      OnStartWaitOver, this);
}

void VlcSoundOutput::State::DropStartWait() {
  if (startWait == nullptr) return;
  pa().threaded_api(connection.loop)->time_free(startWait);
  startWait = nullptr;
}

// Starts reaching the server: the context's and then the stream's callbacks carry it on.
void VlcSoundOutput::State::Connect() {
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

void VlcSoundOutput::State::MakeStream() {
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
void VlcSoundOutput::State::UnhookStream() {
  pa().stream_on_state(stream, nullptr, nullptr);
  pa().stream_on_write(stream, nullptr, nullptr);
  pa().stream_on_underflow(stream, nullptr, nullptr);
}

// With the loop's lock held.
void VlcSoundOutput::State::DropStream() {
  if (stream == nullptr) return;
  UnhookStream();
  pa().stream_disconnect(stream);
  pa().stream_unref(stream);
  stream = nullptr;
  timingAsked = 0;
}

void VlcSoundOutput::State::DropConnection() {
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

std::atomic<int> VlcSoundOutput::State::delayForTestMs{0};

bool VlcSoundOutput::State::Setup(unsigned* sampleRate, unsigned* channelCount) {
  making = Making::kRunning;
  // libvlc ends an output before it makes the next; should it not, the last one goes now.
  Cleanup();
  stretchHeardAtUs = 0;
  {
    std::lock_guard<std::mutex> guard(lifetime);
    // Two channels at most: libvlc mixes more down in its own channel order.
    *channelCount = std::clamp(*channelCount, 1u, 2u);
    rate = *sampleRate;
    channels = *channelCount;
    StartOver(Placing::kStart);
    // A new output has nothing to flush: a seek asked before libvlc made it flushes nothing.
    flushDue = false;
  }
  Reach();
  making = Making::kOver;
  return true;
}

// On libvlc's thread, which waits: its picture starts once its sound can.
void VlcSoundOutput::State::Reach() {
  if (const int delay = delayForTestMs.load(); delay > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  }
  {
    std::lock_guard<std::mutex> guard(lifetime);
    if (Aborted() || LoadPulseLibrary() == nullptr || rate == 0) return;
  }
  // A player made before the server's first answer waits for it here, on libvlc's thread, not
  // on the window's; a server that did not answer is not reached for again by this player,
  // whose picture plays on without sound.
  if (VlcSoundServerQuestion::Instance().Await([this] { return abortAsked.load(); }) !=
      VlcSoundServerQuestion::Answer::kAnswers) {
    LOG_WARN(L"预览声音: 声音服务器没有应答, 不出声播放");
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lifetime);
    if (Aborted()) return;
    pa_threaded_mainloop* loop = pa().threaded_new();
    if (loop == nullptr) return;
    if (pa().threaded_start(loop) < 0) {
      pa().threaded_free(loop);
      return;
    }
    connection.loop = loop;
  }
  // The wait leaves the lifetime lock free, so that a stop from the UI ends it.
  pa().threaded_lock(connection.loop);
  Connect();
  ArmStartWait();
  while (link == Link::kMaking && !Aborted() && !timedOut && !startWaitOver)
    pa().threaded_wait(connection.loop);
  DropStartWait();
  if (link == Link::kMaking && !Aborted() && !timedOut) {
    // libvlc's picture waits for this return: it plays on, and the blocks that come meanwhile
    // are queued for a stream made before the deadline, placed with the picture.
    LOG_WARN(L"预览声音: 声音服务器迟迟不建立声音流, 先播放画面");
    StartOver(Placing::kAnew);
  } else {
    if (link != Link::kReady) Lost();
    DropDeadline();
  }
  pa().threaded_unlock(connection.loop);
}

void VlcSoundOutput::State::Cleanup() {
  std::lock_guard<std::mutex> guard(lifetime);
  if (connection.loop == nullptr) return;
  pa().threaded_lock(connection.loop);
  // libvlc's stop at its media's end, told by the owner (a pause, a seek and a user's stop
  // silence the output first): the server still holds the play's last moment, which plays on
  // until the output goes. libvlc calls nothing more of this output.
  if (endTold && !tailing && Ready() && silencers == 0) {
    tailing = true;
    queue.clear();
    pa().threaded_unlock(connection.loop);
    return;
  }
  DropConnection();
  pa().threaded_unlock(connection.loop);
  pa().threaded_stop(connection.loop);
  pa().threaded_free(connection.loop);
  connection = {};
}
