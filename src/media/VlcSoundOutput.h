#pragma once

#include <memory>

struct libvlc_media_player_t;

// A libvlc player's sound, written to the sound server by this program instead of by libvlc's
// own output. Once libvlc has read a file to its end (the last second or two of any file, all of
// a short one) its own output waits for everything it has queued to play out, holding its lock
// the while: a pause there goes unheard, a mute too, and stopping the player takes that long and
// plays it all. Here a pause is silent at once, a stop drops what is queued, and the wait for the
// end ends with either.
//
// The samples reach the server a tenth of a second before the time libvlc stamps them with, with
// silence before the first, so sound and picture keep libvlc's one clock; the level is given to
// each sample as it is written, so it is heard within that tenth of a second, and the stream's
// own volume stays the mixer's.
class VlcSoundOutput {
 public:
  // False when no sound server answers (none runs, or the library is missing): libvlc's own
  // output, which can also reach a sound card directly, is then the player's.
  static bool ServerAnswers();

  VlcSoundOutput();
  // Stop the player first (libvlc_media_player_stop joins the threads that call in).
  ~VlcSoundOutput();
  VlcSoundOutput(const VlcSoundOutput&) = delete;
  VlcSoundOutput& operator=(const VlcSoundOutput&) = delete;

  // Takes the player's sound, before it first plays.
  void Attach(libvlc_media_player_t* player);
  // On libvlc's scale: 100 plays the source as it is, 0 is silent; the gain is the cube, as it is
  // for libvlc's own volume and the sound server's.
  void SetLevel(int volume);
  // Silent from now on for this player, whatever libvlc does later (a seek while paused makes it
  // decode there and resume for a moment); a play after a pause starts a new player.
  void Hold();
  // Before the player stops: what is queued goes unheard and a wait for it ends.
  void Abort();

  struct State;

 private:
  std::unique_ptr<State> _state;
};
