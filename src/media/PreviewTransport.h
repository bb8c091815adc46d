#pragma once

#include <cstdint>
#include <optional>

// Play, pause and seek of a video preview, as the user asked them, over a player that reports
// each change a moment later (libvlc, on its own threads). What the user sees follows what was
// asked: a pause still on its way to the player is a pause, a place chosen while paused is where
// the next play starts and what the time says, and the player's late reports of an earlier
// state are not taken for new ones. One play, pause and seek for every path: a play from a pause
// resumes the same player, which takes a few milliseconds, where building a new one took tenths
// of a second on a busy machine. A play's time runs from the play's first sound: libvlc reports
// playing before it has made its sound output, which a busy machine keeps waiting for the sound
// server up to seconds, and the play head ran ahead of what was heard meanwhile.
//
// A play's end is the player's: when it reports its end the preview stands paused at the media's
// start, and nothing plays until the user asks. libvlc plays an ended media again only as a new
// player: the owner has it made anew (Prime) and started silent, to pause as soon as it plays,
// so that the next play resumes it at once rather than waiting for libvlc to open the file; a
// play asked before that makes it anew then. The player's later reports of the old one (its
// stop, a last time) find the preview already at its start and change nothing.
class PreviewTransport {
 public:
  // The player: each call returns at once and takes effect a moment later.
  class Engine {
   public:
    virtual ~Engine() = default;
    // Starts a media that has not played yet.
    virtual void Start() = 0;
    virtual void SetPause(bool pause) = 0;
    virtual void Seek(int64_t ms) = 0;
    // Where the player stands, -1 when it cannot tell. libvlc tells it four times a second.
    virtual int64_t Time() const = 0;
    // A steady clock, in milliseconds.
    virtual int64_t NowMs() const = 0;
    // Silent at once, and heard again: the sound output, which the player pauses and resumes
    // only once its own threads get to it.
    virtual void HoldSound() = 0;
    virtual void ReleaseSound() = 0;
    // The player ended: made again for the same media, not started, so that Start plays it
    // afresh from its start.
    virtual void Reload() = 0;
    // Whether the player made last has played anything: a time past its start, or sound.
    virtual bool Moved() const = 0;
    // Whether the play's first sound is still to be placed in the sound server's stream (the
    // stream is being made, or the server has not told yet how long a sample takes to be heard):
    // the time stands until it is, so that the play head is never ahead of what is heard. The
    // play started at fromMs.
    virtual bool SoundPending(int64_t fromMs) const = 0;
  };

  // What the user asked and where the player has got to, as one.
  enum class State {
    // Not playing; the next play starts the player:
    kOpened,      // a media that has not played yet
    kEnded,       // the player ended: it plays again only made anew
    kEndedReady,  // a play's end: the player is to be made ready (Prime)
    // Paused:
    kPriming,           // the player made ready after an end, started silent, its pause on its way
    kPausing,           // the pause on its way to the player
    kPausingOvertaken,  // ... and a place sought meanwhile, which the player may run past
    kPaused,            // the player paused
    kPausedOvertaken,   // ... having run past the place sought: sought again at the play
    // Playing:
    kStarting,       // the player started: the time stands until it plays
    kAwaitingSound,  // it plays: the time stands until the play's first sound is placed
    kPlaying,        // the time runs
  };
  // A report of the player's that the owner is to hear or not.
  enum class Report { kPlaying, kPaused, kEnded };

  explicit PreviewTransport(Engine& engine) : _engine(engine) {}

  // A new media, not started, whose play starts at startMs and ends at endMs (-1: where the
  // media ends).
  void Opened(int64_t startMs = 0, int64_t endMs = -1);
  // Where the media's play ends (its stop time, else its length), past which the running time
  // does not go; -1 when not known.
  void SetEnd(int64_t ms) { _endMs = ms; }
  void Play();
  void Pause();
  void Seek(int64_t ms);
  // Moves the running time on to now and to the player's last report: the owner's steady tick
  // and each report of the player's time.
  void Tick();
  // After a play's end, once the end's report is over: the player made anew, started silent and
  // paused as soon as it plays. Nothing when the user has played or chosen a place meanwhile.
  void Prime();
  // A media just opened, likewise: its first picture shows, and the first play resumes it at
  // once. Nothing once it was played or a place was chosen.
  void Cue();
  // The owner ends the play where the media does not (its range was narrowed since it opened):
  // as at the player's own end, silent at once and standing at the start. False when not playing.
  bool EndHere();
  // Where the media's play ends as far as known, -1 where not.
  int64_t EndMs() const { return _endMs; }

  bool Playing() const {
    return _state == State::kStarting || _state == State::kAwaitingSound ||
           _state == State::kPlaying;
  }
  State GetState() const { return _state; }
  // Where the preview stands: the place chosen while paused or ended, else where the pause or the
  // end left it; while playing, the running time as of the last tick, which runs on between the
  // player's reports from where the play started, so that the play head moves with the picture
  // and the sound from their first moment rather than a quarter of a second later, and never
  // back.
  int64_t Time() const;

  // Whether the owner hears the player's report: a report of a state the user has already left
  // (a pause that lands after the next play was asked, the playing of a seek while paused, the
  // player's further word on an end already taken) is dropped, so the play button keeps what the
  // user last chose.
  bool Accept(Report report);

 private:
  bool Paused() const;
  void StartClock(int64_t ms);
  // Started silent, to pause as soon as it plays, standing at the start.
  void StartHeld();
  // Playing: the time runs from now on, unless the play's first sound is still to be placed.
  void RunOnceHeard();
  // The player made ready after an end, which may have played a moment before its pause landed,
  // goes back to the start.
  void SeekBackToStart();

  Engine& _engine;
  State _state = State::kOpened;
  std::optional<int64_t> _place;
  int64_t _startMs = 0;
  int64_t _endMs = -1;
  // Where the pause left the time.
  int64_t _pausedMs = 0;
  // Since when the time has stood for the play's first sound.
  int64_t _awaitedSince = 0;
  // The running time: where it stood at _clockAt, where the play started, the player's last
  // report, and the time given, below which it does not go while playing.
  int64_t _clockMs = 0;
  int64_t _clockAt = 0;
  int64_t _playedFromMs = 0;
  int64_t _lastReport = -1;
  int64_t _given = 0;
};
