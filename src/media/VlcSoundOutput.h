#pragma once

#include <memory>

struct libvlc_media_player_t;

// A libvlc player's sound, written to the sound server by this program instead of by libvlc's
// own output. Once libvlc has read a file to its end (the last second or two of any file, all of
// a short one) its own output waits for everything it has queued to play out, holding its lock
// the while: a pause there goes unheard, a mute too, and stopping the player takes that long and
// plays it all. Here a pause is silent at once, a stop drops what is queued, and libvlc never
// waits for the end.
//
// The samples reach the server as soon as libvlc hands them over (a second or so before the time
// libvlc stamps them with), placed by that time once the server has told how long a sample takes
// to be heard, so sound and picture keep libvlc's one clock; a play's start is heard whole, and
// only a block that comes late in the middle of a play (the machine fell behind) loses its late
// part. The level is given to each
// sample as it is written, and what the server holds is written again when it changes, so a
// level is heard at once while the stream's own volume stays the mixer's. A sound server that
// goes away is asked again while libvlc plays: the play after it came back is heard.
class VlcSoundOutput {
 public:
  // True when no sound server runs (none was there to take the connection, or the library is
  // missing): libvlc's own output, which can also reach a sound card directly, is then the
  // player's. Never waits: the server is asked on a thread of its own, a "yes" kept, a "no" for
  // half a minute before it is asked again in the background. A server that takes connections
  // and answers none is not absent: its player's output here plays the picture's sound into
  // nothing rather than let libvlc's own output wait for it.
  static bool ServerKnownAbsent();
  // Starts the question without waiting for it, so that the first preview finds the answer
  // waiting: once the main window stands and a page with a player was built.
  static void AskServer();

  VlcSoundOutput();
  // Stop the player first (libvlc_media_player_stop joins the threads that call in). What is
  // still heard of an end stops.
  ~VlcSoundOutput();
  VlcSoundOutput(const VlcSoundOutput&) = delete;
  VlcSoundOutput& operator=(const VlcSoundOutput&) = delete;

  // Takes the player's sound, before it first plays.
  void Attach(libvlc_media_player_t* player);
  // On libvlc's scale: 100 plays the source as it is, 0 is silent; the gain is the cube, as it is
  // for libvlc's own volume and the sound server's.
  void SetLevel(int volume);
  // Silent at once and until Release, whatever libvlc does meanwhile (a seek while paused makes
  // it decode there and resume for a moment).
  void Hold();
  // Heard again: at once where libvlc never paused, else with libvlc's resume, which moves what
  // is queued on by the pause.
  void Release();
  // Before the player stops: what is queued goes unheard, and a stream still being made is
  // given up.
  void Abort();
  // Before the player stops at its media's end: what the server still holds of the play's last
  // moment (its latency, more after a late start) goes on being heard until the output is dropped,
  // unless it was silenced. The owner keeps the output that long (kTailMs).
  void Ended();
  // How long the end of a play may still be heard after the player stopped, at the most.
  static constexpr int kTailMs = 1000;
  // Whether libvlc has handed over any sound since the player was made.
  bool Handed() const;
  // Any thread. When the first sample of what libvlc plays since its start or its last seek is
  // heard, on libvlc's clock (CLOCK_MONOTONIC, microseconds), moved on by the pauses since: with
  // the video's time at one moment it tells when any moment of the video is heard. 0 while no
  // sound was handed over.
  int64_t StretchHeardAtUs() const;
  // Any thread. How much later than libvlc's time for it that stretch is heard: its start was
  // heard whole although late (behind what the sound server's device had taken ahead).
  int64_t HeardLateUs() const;
  // Whether the sound of a play is still to start: libvlc has not made its output yet (it does
  // once it decoded the first block), the stream is being made, or the first block since the
  // stream was made or flushed (a seek, also one still on its way) has not been placed by its time
  // yet. False once the
  // output gave up (no server, stopped).
  bool StartPending() const;
  // libvlc was asked to seek: its sound starts over once it flushed what it had (a moment later).
  void Sought();
  // Tests: how long every output made from now on waits before it reaches for the server, as a
  // busy machine keeps it waiting.
  static void DelayStartsForTest(int ms);

  struct State;

 private:
  std::unique_ptr<State> _state;
};
