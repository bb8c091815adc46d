#pragma once

#include <cstdint>
#include <optional>

// Play, pause and seek of a video preview, as the user asked them, over a player that reports
// each change a moment later (libvlc, on its own threads). What the user sees follows what was
// asked: a pause still on its way to the player is a pause, a place chosen while paused is where
// the next play starts and what the time says, and the player's late reports of an earlier
// state are not taken for new ones. One play, pause and seek for every path: a play from a pause
// resumes the same player, which takes a few milliseconds, where building a new one took tenths
// of a second on a busy machine.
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
  };

  enum class State {
    kIdle,  // opened or ended: the next play starts the media
    kPlaying,
    kPaused,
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

  bool Playing() const { return _state == State::kPlaying; }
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
  void StartClock(int64_t ms);
  // The player made ready after an end, which may have played a moment before its pause landed,
  // goes back to the start.
  void SeekBackToStart();

  Engine& _engine;
  State _state = State::kIdle;
  std::optional<int64_t> _place;
  // The player's own state as last reported, which lags what was asked.
  bool _enginePaused = false;
  // The place was sought before the pause had landed.
  bool _placeOvertaken = false;
  // The player reported its end: it plays again only made anew.
  bool _engineEnded = false;
  // A play ended: the player is to be made ready (Prime), and then its pause has not landed.
  bool _primeDue = false;
  bool _priming = false;
  int64_t _startMs = 0;
  int64_t _endMs = -1;
  // Where the pause left the time.
  int64_t _pausedMs = 0;
  // The running time: where it stood at _clockAt, where the play started, the player's last
  // report, and the time given, below which it does not go while playing.
  bool _clockRunning = false;
  int64_t _clockMs = 0;
  int64_t _clockAt = 0;
  int64_t _playedFromMs = 0;
  int64_t _lastReport = -1;
  int64_t _given = 0;
};
