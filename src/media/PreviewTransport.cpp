#include "media/PreviewTransport.h"

#include <algorithm>

namespace {

// How far the running time may go past the player's last report: its reports come every quarter
// of a second, a little after the picture; beyond that the player is held up (a busy machine)
// and the play head waits for it.
constexpr int64_t kAheadOfReportMs = 400;

}  // namespace

void PreviewTransport::Opened(int64_t startMs, int64_t endMs) {
  _state = State::kIdle;
  _startMs = std::max<int64_t>(startMs, 0);
  _endMs = endMs;
  _engineEnded = false;
  _primeDue = false;
  _priming = false;
  _place.reset();
  _enginePaused = false;
  _placeOvertaken = false;
  _clockRunning = false;
}

void PreviewTransport::Prime() {
  if (!_primeDue || _state != State::kIdle || !_engineEnded || _place) return;
  _primeDue = false;
  _engine.Reload();
  _engineEnded = false;
  _engine.HoldSound();
  _engine.Start();
  _state = State::kPaused;
  _pausedMs = _startMs;
  _enginePaused = false;
  _placeOvertaken = false;
  _priming = true;
}

void PreviewTransport::Play() {
  if (_state == State::kPlaying) return;
  const bool priming = _priming;
  _primeDue = false;
  _priming = false;
  const int64_t from = Time();
  if (_state == State::kIdle) {
    if (_engineEnded) {
      _engine.Reload();
      _engineEnded = false;
    }
    _engine.Start();
    // libvlc starts at the media's start by itself; a place chosen meanwhile is sought once it
    // runs.
    if (_place) _engine.Seek(*_place);
    _enginePaused = false;
    // Starting takes libvlc a moment (seconds on a busy machine): the time stands until it
    // reports playing.
    _clockRunning = false;
  } else {
    _clockRunning = true;
    // A seek made while the pause was still on its way let the player move on before it
    // paused: it goes back to the place chosen.
    if (_place && _placeOvertaken) {
      _engine.Seek(*_place);
    } else if (priming) {
      // So did the player made ready after an end, whose pause has not landed.
      SeekBackToStart();
    }
    _engine.ReleaseSound();
    _engine.SetPause(false);
  }
  StartClock(from);
  _state = State::kPlaying;
  _place.reset();
  _placeOvertaken = false;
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
  if (_state != State::kPlaying) return;
  Tick();
  _pausedMs = _given;
  _engine.HoldSound();
  _engine.SetPause(true);
  _state = State::kPaused;
}

void PreviewTransport::Seek(int64_t ms) {
  if (_state == State::kPlaying) {
    _engine.Seek(ms);
    StartClock(ms);
    _lastReport = ms;
    return;
  }
  _place = ms;
  _primeDue = false;
  _priming = false;
  // Opened or ended, the player is not running: the place goes with the next play.
  if (_state == State::kIdle) return;
  _engine.Seek(ms);
  if (!_enginePaused) _placeOvertaken = true;
}

void PreviewTransport::Tick() {
  if (_state != State::kPlaying || !_clockRunning) return;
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
  switch (_state) {
    case State::kIdle:
      return _startMs;
    case State::kPaused:
      return _pausedMs;
    case State::kPlaying:
      break;
  }
  return _given;
}

bool PreviewTransport::Accept(Report report) {
  switch (report) {
    case Report::kPlaying:
      _enginePaused = false;
      // libvlc drops a pause asked while it is still opening the file and plays: asked again.
      // Nor does a player play while the user has it stopped: a late report of an ended one asks
      // nothing of a player that no longer runs.
      if (_state != State::kPlaying) _engine.SetPause(true);
      if (_state == State::kPlaying && !_clockRunning) {
        _clockRunning = true;
        StartClock(_given);
      }
      return _state == State::kPlaying;
    case Report::kPaused: {
      _enginePaused = true;
      // The pause of a player made ready after an end: the preview stood paused already. Had the
      // player played a moment before it landed (a second on a busy machine), it goes back to the
      // start, where the preview stands, so that the next play resumes from there.
      const bool heard = _state == State::kPaused && !_priming;
      if (_priming && _state == State::kPaused) SeekBackToStart();
      _priming = false;
      return heard;
    }
    case Report::kEnded: {
      // libvlc tells an end twice (the end of the media, then its input's stop), and a player
      // made anew starts clean: once taken, the end changes nothing more.
      if (_engineEnded) return false;
      _engineEnded = true;
      // Paused at a place chosen at the very end, the end is libvlc's decoding there, not the end
      // of a play: the place stays. A pause on its way when a play reached its end is that
      // play's end.
      // A player made ready after an end that played on to its end is not made ready again: the
      // next play makes it anew.
      const bool playEnded = !_priming && (_state == State::kPlaying ||
                                           (_state == State::kPaused && !_place.has_value()));
      _priming = false;
      _primeDue = playEnded;
      if (playEnded) _place.reset();
      _state = State::kIdle;
      _enginePaused = false;
      _placeOvertaken = false;
      _clockRunning = false;
      return playEnded;
    }
  }
  return true;
}
