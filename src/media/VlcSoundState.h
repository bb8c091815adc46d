#pragma once

// The state behind VlcSoundOutput, shared by its two halves: the PulseAudio connection's making
// and unmaking (VlcSoundConnection.cpp) and the writing with libvlc's and the UI's calls
// (VlcSoundOutput.cpp).
#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "media/PulseLibrary.h"
#include "media/SoundPlacement.h"
#include "media/VlcSoundOutput.h"

struct VlcSoundOutput::State {
  using Placing = sound_placement::Placing;

  // The latency the stream asks of the server, which it asks to be written ahead (libvlc's thread
  // writes beyond it, kHandedAheadUs). Not more: a server whose device is slow asks for this on
  // top of the device's latency, so a longer wait put every block behind its time. A pause is heard
  // at once all the same (the stream is corked), and a level too (what the server holds is written
  // again at the new level).
  static constexpr int64_t kAheadUs = 200000;
  // libvlc hands its sound over a second or so ahead of its time (1.1-1.35 s measured), a few
  // blocks at a time; what was written is kept this long for a new level. Each block is written the
  // moment it comes, beyond what the server asks for: the server asks a fiftieth of a second at a
  // time and only the stream's own thread answered, which beside three busy threads a core went
  // unscheduled for 100-200 ms while a second of sound waited here, so the server ran
  // dry and the sound paused. So the server holds what libvlc has handed over, and the stream's
  // thread only writes what came before the sound was placed; the last blocks of a file, after
  // which libvlc hands nothing more, are written with the rest. The stream's latency stays the
  // server's to set (kAheadUs): this only fills its buffer further, so the device's latency and the
  // start's placement are as before; a pause corks, a seek flushes and a level is written again
  // over all of it.
  static constexpr int64_t kHandedAheadUs = 2000000;
  // What the server holds this close to being heard may already be on its way to the device: a
  // new level is written from there on.
  static constexpr int64_t kRewriteMarginUs = 20000;
  static constexpr int64_t kSoundSecondUs = 1000000;
  // The server starts playing once this much is written, rather than once its whole latency is
  // (seconds on some sinks, where libvlc hands over a tenth ahead at the start), and again as soon
  // after an underrun.
  static constexpr pa_usec_t kPrebufUs = 10000;
  // A sound server that has not taken the stream by then is taken for gone; a stop ends the wait
  // sooner.
  static constexpr pa_usec_t kConnectUs = 5000000;
  // How long a play's start waits for the stream: a server that answers makes it in a few
  // milliseconds and is heard from the first moment. One that took the connection and hangs is
  // left to the deadline while the picture plays on (it waited the whole deadline for it), the
  // sound joining in step with the picture if the stream is made after all.
  static constexpr pa_usec_t kSetupWaitUs = 500000;
  // A server that went away is asked again at most this often while libvlc plays, so that the
  // next play after it came back is heard.
  static constexpr int64_t kReconnectEveryUs = 200000;

  static void UnrefOperation(const PulseLibrary& pa, pa_operation* operation) {
    if (operation != nullptr) pa.operation_unref(operation);
  }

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
  // Ends the start's wait for the stream (kSetupWaitUs).
  pa_time_event* startWait = nullptr;
  bool startWaitOver = false;
  // What was written since the stream was made or flushed, before the level was given, as far
  // back as the server can hold: written again when the level changes.
  std::deque<int16_t> written;
  std::atomic<float> gain{1.0f};
  std::atomic<bool> handed{false};
  // When the first sample libvlc handed over since its output's start or last flush is heard, on
  // libvlc's clock, moved on by its pauses since; 0 before one was handed over. Read by the UI.
  std::atomic<int64_t> stretchHeardAtUs{0};
  // How much later than libvlc's time for it the stretch is heard: its start heard whole although
  // late (behind what the device had taken ahead). Read by the UI.
  std::atomic<int64_t> heardLateUs{0};
  // libvlc's making of its output (Setup): not called yet, on its way, or over.
  enum class Making { kNotYet, kRunning, kOver };
  std::atomic<Making> making{Making::kNotYet};
  static std::atomic<int> delayForTestMs;
  // A seek was asked of libvlc, whose flush has not come yet.
  std::atomic<bool> flushDue{false};
  // The owner told of the media's end (under the lifetime lock), and libvlc has stopped since:
  // the stream plays out what it holds until the output goes.
  bool endTold = false;
  bool tailing = false;
  // The UI gave the output up: read by a wait that holds no lock of this state.
  std::atomic<bool> abortAsked{false};
  // Timing updates asked for and not yet answered: their answers call this state back, so a
  // stream with one on its way is not left to play out after the state may be gone.
  int timingAsked = 0;

  const PulseLibrary& pa() const { return *LoadPulseLibrary(); }
  bool Aborted() const { return (silencers & kAborted) != 0; }
  bool Ready() const { return link == Link::kReady && stream != nullptr; }

  // --- the server's side, on its loop's thread with the loop's lock held ---
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWritable(pa_stream* stream, size_t bytes, void* self);
  static void OnUnderflow(pa_stream* stream, void* self);
  static void OnTimingInfo(pa_stream* stream, int success, void* self);
  static void OnDeadline(pa_mainloop_api* api, pa_time_event* event, const struct timeval* when,
                         void* self);
  static void OnStartWaitOver(pa_mainloop_api* api, pa_time_event* event,
                              const struct timeval* when, void* self);
  void Lost();

  // --- the writing, with the loop's lock held ---
  std::optional<int64_t> LatencyUs() const;
  void StartOver(Placing how);
  void Fill(std::size_t bytes);
  void WriteAhead();
  void Write(const std::vector<int16_t>& raw, std::size_t back);
  void Rewrite();
  void ApplyCork();
  void AddSilencer(unsigned who);
  void RemoveSilencer(unsigned who);

  // --- the connection, with the loop's lock held (VlcSoundConnection.cpp) ---
  void ArmDeadline(pa_usec_t fromNowUs);
  void DropDeadline();
  void ArmStartWait();
  void DropStartWait();
  void Connect();
  void MakeStream();
  void UnhookStream();
  void DropStream();
  void DropConnection();

  bool StartPending();

  // --- libvlc's side, on its own threads, one call at a time ---
  // The connection's making and unmaking (VlcSoundConnection.cpp).
  bool Setup(unsigned* sampleRate, unsigned* channelCount);
  void Reach();
  void Cleanup();
  void Play(const void* samples, unsigned count, int64_t pts);
  void Pause(int64_t date);
  void Resume(int64_t date);
  void Flush();

  // --- the UI thread's side ---
  // Held until Release, or given up for good before the player stops.
  enum class Quieting { kHold, kAbort };
  void Quiet(Quieting how);
  void TellEnd();
  void Release();
  void SetGain(float level);
};
