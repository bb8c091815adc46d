#include "dubbing/PreviewHeardClock.h"

#include <algorithm>

void CPreviewHeardClock::Note(int64_t videoMs, int64_t nowUs, int64_t stretchHeardAtUs,
                              int64_t heardLateUs) {
  if (videoMs < 0) return;
  const int64_t offset = nowUs - videoMs * 1000 + heardLateUs;
  if (stretchHeardAtUs != _stretch || !_offsetUs) {
    _stretch = stretchHeardAtUs;
    _staleMs = videoMs;
    _settled = false;
    _offsetUs = offset;
    return;
  }
  // Without a sound output of ours no stretch tells a seek: each read stands alone.
  if (_stretch == 0) {
    _offsetUs = offset;
    return;
  }
  if (!_settled) {
    if (videoMs == _staleMs) {
      _offsetUs = offset;
      return;
    }
    _settled = true;
    _offsetUs = offset;
    return;
  }
  _offsetUs = std::min(*_offsetUs, offset);
}

void CPreviewHeardClock::Forget() {
  _offsetUs.reset();
  _stretch = 0;
  _staleMs = -1;
  _settled = false;
}

std::optional<int64_t> CPreviewHeardClock::HeardAtUs(int64_t videoMs) const {
  if (!_offsetUs) return std::nullopt;
  return videoMs * 1000 + *_offsetUs;
}
