#include "media/PreviewTransport.h"

#include <algorithm>

namespace {

// How far the running time may go past the player's last report: its reports come every quarter
// of a second, a little after the picture; beyond that the player is held up (a busy machine)
// and the play head waits for it.
constexpr int64_t kAheadOfReportMs = 400;
// The first sound of a play came 1.7 s after the click at the most beside a stress test.
constexpr int64_t kLongestSoundWaitMs = 3000;

}  // namespace

bool PreviewTransport::Paused() const {
  switch (_state) {
    case State::kPriming:
    case State::kPausing:
    case State::kPausingOvertaken:
    case State::kPaused:
    case State::kPausedOvertaken:
      return true;
    default:
      return false;
  }
}

void PreviewTransport::Opened(int64_t startMs, int64_t endMs) {
  _state = State::kOpened;
  _startMs = std::max<int64_t>(startMs, 0);
  _endMs = endMs;
  _place.reset();
}

void PreviewTransport::Prime() {
  if (_state != State::kEndedReady || _place) return;
  _engine.Reload();
  StartHeld();
}

void PreviewTransport::Cue() {
  if (_state != State::kOpened || _place) return;
  StartHeld();
}

void PreviewTransport::StartHeld() {
  _engine.HoldSound();
  _engine.Start();
  _state = State::kPriming;
  _pausedMs = _startMs;
}

bool PreviewTransport::EndHere() {
  if (!Playing()) return false;
  Pause();
  Seek(_startMs);
  return true;
}

void PreviewTransport::Play() {
  if (Playing()) return;
  const int64_t from = Time();
  if (!Paused()) {
    if (_state != State::kOpened) _engine.Reload();
    _engine.Start();
    // libvlc starts at the media's start by itself; a place chosen meanwhile is sought once it
    // runs.
    if (_place) _engine.Seek(*_place);
    // Starting takes libvlc a moment (seconds on a busy machine): the time stands until it
    // reports playing.
    StartClock(from);
    _state = State::kStarting;
  } else {
    // A seek made while the pause was still on its way let the player move on before it
    // paused: it goes back to the place chosen.
    if (_place && (_state == State::kPausingOvertaken || _state == State::kPausedOvertaken)) {
      _engine.Seek(*_place);
    } else if (_state == State::kPriming) {
      // So did the player made ready after an end, whose pause has not landed.
      SeekBackToStart();
    }
    _engine.ReleaseSound();
    _engine.SetPause(false);
    StartClock(from);
    RunOnceHeard();
  }
  _place.reset();
}

void PreviewTransport::RunOnceHeard() {
  _state = State::kPlaying;
  if (!_engine.SoundPending(_playedFromMs)) return;
  _state = State::kAwaitingSound;
  _awaitedSince = _engine.NowMs();
}

void PreviewTransport::SeekBackToStart() {
  // Not where it stands already: a seek before libvlc has decoded any sound starts its decoder
  // over without the block before the start, and the first block it hands over then is the
  // start faded in and wrong in pitch (heard as 30 ms twice).
  if (_engine.Moved()) _engine.Seek(_startMs);
}

void PreviewTransport::StartClock(int64_t ms) {
  _clockMs = std::max<int64_t>(ms, 0);
  _playedFromMs = _clockMs;
  _clockAt = _engine.NowMs();
  _lastReport = _engine.Time();
  _given = _clockMs;
}

void PreviewTransport::Pause() {
  if (!Playing()) return;
  Tick();
  _pausedMs = _given;
  _engine.HoldSound();
  _engine.SetPause(true);
  _state = State::kPausing;
}

void PreviewTransport::Seek(int64_t ms) {
  if (Playing()) {
    _engine.Seek(ms);
    StartClock(ms);
    _lastReport = ms;
    return;
  }
  _place = ms;
  switch (_state) {
    case State::kEndedReady:
      _state = State::kEnded;
      [[fallthrough]];
    case State::kOpened:
    case State::kEnded:
      // The player is not running: the place goes with the next play.
      return;
    case State::kPriming:
    case State::kPausing:
      _state = State::kPausingOvertaken;
      break;
    default:
      break;
  }
  _engine.Seek(ms);
}

void PreviewTransport::Tick() {
  if (_state == State::kAwaitingSound) {
    // A sound that never comes (its decoder failed) holds the time up no longer than this.
    if (_engine.SoundPending(_playedFromMs) &&
        _engine.NowMs() - _awaitedSince < kLongestSoundWaitMs)
      return;
    StartClock(_given);
    _state = State::kPlaying;
  }
  if (_state != State::kPlaying) return;
  const int64_t report = _engine.Time();
  const int64_t now = _engine.NowMs();
  int64_t running = _clockMs + (now - _clockAt);
  if (report != _lastReport) {
    _lastReport = report;
    // A report ahead of the running time moves it on; one behind is the player's lag.
    if (report > running) {
      _clockMs = report;
      _clockAt = now;
      running = report;
    }
  }
  if (report >= 0) running = std::min(running, std::max(report, _playedFromMs) + kAheadOfReportMs);
  // The running time stops at the end; the play ends when the player says so, after the last
  // picture and sound.
  if (_endMs >= 0) running = std::min(running, std::max(_endMs, _playedFromMs));
  _given = std::max(_given, running);
}

int64_t PreviewTransport::Time() const {
  if (_place) return *_place;
  if (Playing()) return _given;
  if (Paused()) return _pausedMs;
  return _startMs;
}

bool PreviewTransport::Accept(Report report) {
  switch (report) {
    case Report::kPlaying:
      if (_state == State::kStarting) {
        StartClock(_given);
        RunOnceHeard();
      }
      if (Playing()) return true;
      // libvlc drops a pause asked while it is still opening the file and plays: asked again.
      // Nor does a player play while the user has it stopped: a late report of an ended one asks
      // nothing of a player that no longer runs.
      _engine.SetPause(true);
      if (_state == State::kPaused) _state = State::kPausing;
      if (_state == State::kPausedOvertaken) _state = State::kPausingOvertaken;
      return false;
    case Report::kPaused:
      switch (_state) {
        case State::kPriming:
          // The pause of a player made ready after an end: the preview stood paused already.
          // Had the player played a moment before it landed (a second on a busy machine), it
          // goes back to the start, where the preview stands, so that the next play resumes
          // from there.
          SeekBackToStart();
          _state = State::kPaused;
          return false;
        case State::kPausing:
          _state = State::kPaused;
          return true;
        case State::kPausingOvertaken:
          _state = State::kPausedOvertaken;
          return true;
        case State::kPaused:
        case State::kPausedOvertaken:
          return true;
        default:
          return false;
      }
    case Report::kEnded: {
      // libvlc tells an end twice (the end of the media, then its input's stop), and a player
      // made anew starts clean: once taken, the end changes nothing more.
      if (_state == State::kEnded || _state == State::kEndedReady) return false;
      // Paused at a place chosen at the very end, the end is libvlc's decoding there, not the end
      // of a play: the place stays. A pause on its way when a play reached its end is that
      // play's end. A player made ready after an end that played on to its end is not made
      // ready again: the next play makes it anew.
      const bool playEnded =
          Playing() || (Paused() && _state != State::kPriming && !_place.has_value());
      if (playEnded) _place.reset();
      _state = playEnded ? State::kEndedReady : State::kEnded;
      return playEnded;
    }
  }
  return true;
}
