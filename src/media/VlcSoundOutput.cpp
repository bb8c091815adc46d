#include "media/VlcSoundOutput.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "base/Logger.h"
#include "media/VlcLibrary.h"
#include "media/VlcSoundServerQuestion.h"
#include "media/VlcSoundState.h"

void VlcSoundOutput::State::OnWritable(pa_stream* /*stream*/, size_t bytes, void* self) {
  static_cast<State*>(self)->Fill(bytes);
}

void VlcSoundOutput::State::OnUnderflow(pa_stream* /*stream*/, void* self) {
  auto* state = static_cast<State*>(self);
  // The machine fell behind: what comes next is placed by its time again, its late part left
  // out, so that the sound does not stay behind the picture from here on.
  if (state->placing == Placing::kRunning) state->placing = Placing::kLateOnly;
}

void VlcSoundOutput::State::OnTimingInfo(pa_stream* /*stream*/, int /*success*/, void* self) {
  auto* state = static_cast<State*>(self);
  if (state->timingAsked > 0) --state->timingAsked;
  if (state->starved && state->Ready()) {
    state->starved = false;
    state->Fill(state->pa().stream_writable(state->stream));
  }
}

// How long a sample written now takes to be heard; none while the server has not told it.
std::optional<int64_t> VlcSoundOutput::State::LatencyUs() const {
  pa_usec_t latency = 0;
  int negative = 0;
  if (pa().stream_latency(stream, &latency, &negative) != 0) return std::nullopt;
  return negative != 0 ? -static_cast<int64_t>(latency) : static_cast<int64_t>(latency);
}

// No sound written yet: after a flush or a new stream.
void VlcSoundOutput::State::StartOver(Placing how) {
  placing = how;
  acceptedLateUs = 0;
  written.clear();
}

void VlcSoundOutput::State::Fill(std::size_t bytes) {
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
        // Asked once: every block libvlc hands over meanwhile came here, and a hundred questions
        // stood before the server's other work on a busy machine.
        if (timingAsked == 0) {
          pa_operation* const asked = pa().stream_update_timing_info(stream, OnTimingInfo, this);
          if (asked != nullptr) ++timingAsked;
          UnrefOperation(pa(), asked);
        }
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
      if (placing == Placing::kStart) {
        acceptedLateUs = placement.acceptedLateUs;
        heardLateUs = acceptedLateUs;
      }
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
void VlcSoundOutput::State::WriteAhead() {
  if (!Ready() || placing != Placing::kRunning) return;
  std::size_t frames = 0;
  for (const Block& block : queue) frames += block.samples.size() / channels - block.used;
  if (frames > 0) Fill(frames * 2 * channels);
}

// Writes samples at the level set, `back` frames before the end of what was written.
void VlcSoundOutput::State::Write(const std::vector<int16_t>& raw, std::size_t back) {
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
void VlcSoundOutput::State::Rewrite() {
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
void VlcSoundOutput::State::ApplyCork() {
  const bool wantCorked = silencers != 0;
  if (!Ready() || corked == wantCorked) return;
  corked = wantCorked;
  UnrefOperation(pa(), pa().stream_cork(stream, corked ? 1 : 0, nullptr, nullptr));
}

// What the server holds from before the pause plays first; the queue runs on from it, moved
// only if it came late (a gap would be heard), and placed whole after a flush.
void VlcSoundOutput::State::AddSilencer(unsigned who) {
  silencers |= who;
  ApplyCork();
}

void VlcSoundOutput::State::RemoveSilencer(unsigned who) {
  const bool wasSilent = silencers != 0;
  silencers &= ~who;
  if (wasSilent && silencers == 0 && placing == Placing::kRunning) placing = Placing::kLateOnly;
  ApplyCork();
}

void VlcSoundOutput::State::Play(const void* samples, unsigned count, int64_t pts) {
  if (count > 0) handed = true;
  if (count > 0 && stretchHeardAtUs.load() == 0) stretchHeardAtUs = pts;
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

void VlcSoundOutput::State::Pause(int64_t date) {
  if (connection.loop == nullptr) return;
  pa().threaded_lock(connection.loop);
  pausedAt = (silencers & kHeld) != 0 ? std::min(date, heldAt) : date;
  AddSilencer(kVlcPause);
  pa().threaded_unlock(connection.loop);
}

void VlcSoundOutput::State::Resume(int64_t date) {
  if (connection.loop == nullptr) return;
  pa().threaded_lock(connection.loop);
  if ((silencers & kVlcPause) != 0) {
    // The sound stood still for the pause; what was queued before it moves on as much, so
    // that it runs on from what the server held, nothing left out.
    const int64_t paused = date - pausedAt;
    for (Block& block : queue) block.pts += paused;
    if (const int64_t heard = stretchHeardAtUs.load(); heard != 0)
      stretchHeardAtUs = heard + paused;
  }
  RemoveSilencer(kVlcPause);
  pa().threaded_unlock(connection.loop);
}

void VlcSoundOutput::State::Flush() {
  stretchHeardAtUs = 0;
  if (connection.loop == nullptr) {
    flushDue = false;
    return;
  }
  pa().threaded_lock(connection.loop);
  queue.clear();
  if (Ready()) UnrefOperation(pa(), pa().stream_flush(stream, nullptr, nullptr));
  StartOver(Placing::kStart);
  flushDue = false;
  pa().threaded_unlock(connection.loop);
}

void VlcSoundOutput::State::Quiet(Quieting how) {
  const bool abort = how == Quieting::kAbort;
  if (abort) {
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
void VlcSoundOutput::State::Release() {
  std::lock_guard<std::mutex> guard(lifetime);
  if (connection.loop == nullptr) {
    silencers &= ~kHeld;
    return;
  }
  pa().threaded_lock(connection.loop);
  RemoveSilencer(kHeld);
  pa().threaded_unlock(connection.loop);
}

void VlcSoundOutput::State::SetGain(float level) {
  std::lock_guard<std::mutex> guard(lifetime);
  if (gain.exchange(level) == level || connection.loop == nullptr) return;
  pa().threaded_lock(connection.loop);
  Rewrite();
  pa().threaded_unlock(connection.loop);
}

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

void VlcSoundOutput::Ended() { _state->TellEnd(); }

void VlcSoundOutput::State::TellEnd() {
  std::lock_guard<std::mutex> guard(lifetime);
  endTold = true;
}

bool VlcSoundOutput::Handed() const { return _state->handed; }

int64_t VlcSoundOutput::StretchHeardAtUs() const { return _state->stretchHeardAtUs.load(); }

int64_t VlcSoundOutput::HeardLateUs() const { return _state->heardLateUs.load(); }

bool VlcSoundOutput::StartPending() const { return _state->StartPending(); }

void VlcSoundOutput::DelayStartsForTest(int ms) { State::delayForTestMs = ms; }

void VlcSoundOutput::Sought() { _state->flushDue = true; }

bool VlcSoundOutput::State::StartPending() {
  if (making == Making::kNotYet || making == Making::kRunning) return true;
  std::lock_guard<std::mutex> guard(lifetime);
  if (connection.loop == nullptr || Aborted()) return false;
  if (flushDue) return true;
  pa().threaded_lock(connection.loop);
  const bool pending = link == Link::kMaking ||
                       (Ready() && (placing == Placing::kStart || placing == Placing::kAnew));
  pa().threaded_unlock(connection.loop);
  return pending;
}
