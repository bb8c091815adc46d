#include "media/PreviewTransport.h"

#include <algorithm>

namespace {

// How far the running time may go past the player's last report: its reports come every quarter
// of a second, a little after the picture; beyond that the player is held up (a busy machine)
// and the play head waits for it.
constexpr int64_t kAheadOfReportMs = 400;

}  // namespace

void PreviewTransport::Opened() {
  _state = State::kIdle;
  _engineEnded = false;
  _place.reset();
  _pausedTime.reset();
  _enginePaused = false;
  _placeOvertaken = false;
}

void PreviewTransport::Play() {
  switch (_state) {
    case State::kPlaying:
      return;
    case State::kIdle:
      _engine.Start();
      // libvlc takes no seek before it plays: the place goes once it has started.
      if (_place) _engine.Seek(*_place);
      // Starting takes libvlc a moment (seconds on a busy machine): the time stands until it
      // reports playing.
      _clockRunning = false;
      break;
    case State::kPaused:
      if (_engineEnded) {
        // libvlc ended at a place sought at the very end while paused: it plays again only
        // from a new start.
        _engine.ReleaseSound();
        _engine.Start();
        if (_place) _engine.Seek(*_place);
        _engineEnded = false;
        _clockRunning = false;
        break;
      }
      _clockRunning = true;
      // A seek made while the pause was still on its way let the player move on before it
      // paused: it goes back to the place chosen.
      if (_place && _placeOvertaken) _engine.Seek(*_place);
      _engine.ReleaseSound();
      _engine.SetPause(false);
      break;
  }
  StartClock(_place ? *_place : _pausedTime ? *_pausedTime : _engine.Time());
  _state = State::kPlaying;
  _place.reset();
  _pausedTime.reset();
  _placeOvertaken = false;
}

void PreviewTransport::StartClock(int64_t ms) {
  _clockMs = std::max<int64_t>(ms, 0);
  _startMs = _clockMs;
  _clockAt = _engine.NowMs();
  _lastReport = _engine.Time();
  _given = _clockMs;
}

void PreviewTransport::Pause() {
  if (_state != State::kPlaying) return;
  _pausedTime = Time();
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
  if (_state == State::kIdle) return;
  _engine.Seek(ms);
  if (!_enginePaused) _placeOvertaken = true;
}

int64_t PreviewTransport::Time() const {
  if (_place) return *_place;
  if (_state != State::kPlaying) return _pausedTime ? *_pausedTime : _engine.Time();
  if (!_clockRunning) return _given;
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
  if (report >= 0) running = std::min(running, std::max(report, _startMs) + kAheadOfReportMs);
  if (_endMs >= 0) running = std::min(running, std::max(_endMs, _startMs));
  _given = std::max(_given, running);
  return _given;
}

bool PreviewTransport::Accept(Report report) {
  switch (report) {
    case Report::kPlaying:
      _enginePaused = false;
      // libvlc drops a pause asked while it is still opening the file and plays: asked again.
      if (_state == State::kPaused) _engine.SetPause(true);
      if (_state == State::kPlaying && !_clockRunning) {
        _clockRunning = true;
        StartClock(_given);
      }
      return _state == State::kPlaying;
    case Report::kPaused:
      _enginePaused = true;
      return _state == State::kPaused;
    case Report::kEnded:
      // Paused at a place sought at the very end, the end is libvlc's decoding there, not the
      // end of a play: the place stays, and the next play starts libvlc again. (A pause on its
      // way when a play reached its end is that play's end.)
      if (_state == State::kPaused && _place) {
        _engineEnded = true;
        return false;
      }
      Opened();
      return true;
  }
  return true;
}
