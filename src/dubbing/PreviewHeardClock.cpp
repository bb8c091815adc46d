#include "dubbing/PreviewHeardClock.h"

#include <algorithm>

bool CPreviewHeardClock::Note(int64_t videoMs, int64_t nowUs, int64_t stretchHeardAtUs,
                              int64_t heardLateUs) {
  if (videoMs < 0) return false;
  const int64_t offset = nowUs - videoMs * 1000 + heardLateUs;
  if (stretchHeardAtUs != _stretch || !_offsetUs) {
    // The sound output flushes at a seek (no stretch for a moment) before the next one begins.
    const bool anew =
        stretchHeardAtUs != 0 && _lastStretch != 0 && stretchHeardAtUs != _lastStretch;
    if (stretchHeardAtUs != 0) _lastStretch = stretchHeardAtUs;
    _stretch = stretchHeardAtUs;
    _staleMs = videoMs;
    _settled = false;
    _offsetUs = offset;
    return anew;
  }
  // Without a sound output of ours no stretch tells a seek: each read stands alone.
  if (_stretch == 0 || !_settled) {
    _settled = _stretch != 0 && videoMs != _staleMs;
    _offsetUs = offset;
    return false;
  }
  _offsetUs = std::min(*_offsetUs, offset);
  return false;
}

void CPreviewHeardClock::Forget() {
  _offsetUs.reset();
  _stretch = 0;
  _lastStretch = 0;
  _staleMs = -1;
  _settled = false;
}

std::optional<int64_t> CPreviewHeardClock::HeardAtUs(int64_t videoMs) const {
  if (!_offsetUs) return std::nullopt;
  return videoMs * 1000 + *_offsetUs;
}
