#include "media/PreviewTransport.h"

void PreviewTransport::Opened() {
  _state = State::kIdle;
  _place.reset();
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
      break;
    case State::kPaused:
      // A seek made while the pause was still on its way let the player move on before it
      // paused: it goes back to the place chosen.
      if (_place && _placeOvertaken) _engine.Seek(*_place);
      _engine.ReleaseSound();
      _engine.SetPause(false);
      break;
  }
  _state = State::kPlaying;
  _place.reset();
  _placeOvertaken = false;
}

void PreviewTransport::Pause() {
  if (_state != State::kPlaying) return;
  _engine.HoldSound();
  _engine.SetPause(true);
  _state = State::kPaused;
}

void PreviewTransport::Seek(int64_t ms) {
  if (_state == State::kPlaying) {
    _engine.Seek(ms);
    return;
  }
  _place = ms;
  if (_state == State::kIdle) return;
  _engine.Seek(ms);
  if (!_enginePaused) _placeOvertaken = true;
}

int64_t PreviewTransport::Time() const { return _place ? *_place : _engine.Time(); }

bool PreviewTransport::Accept(Report report) {
  switch (report) {
    case Report::kPlaying:
      _enginePaused = false;
      return _state == State::kPlaying;
    case Report::kPaused:
      _enginePaused = true;
      return _state == State::kPaused;
    case Report::kEnded:
      Opened();
      return true;
  }
  return true;
}
