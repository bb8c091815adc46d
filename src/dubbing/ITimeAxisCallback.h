#pragma once

#include <string>

// What the time axis tells its owner. Every operation ends with the three context values the
// owner gave to CTimeAxisUI::SetCallback; the axis ignores the results.
struct ITimeAxisCallback {
  virtual ~ITimeAxisCallback() = default;
  virtual int OnPlayPosChanged(std::string& ctx1, std::string& ctx2, int ctxN) {
    (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnElementAdded(int kind, const std::string& id, std::string& ctx1, std::string& ctx2,
                             int ctxN) {
    (void)kind, (void)id, (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnElementRemoved(int kind, const std::string& id, std::string& ctx1,
                               std::string& ctx2, int ctxN) {
    (void)kind, (void)id, (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnElementsCleared(int kind, std::string& ctx1, std::string& ctx2, int ctxN) {
    (void)kind, (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnElementSelectChanged(int kind, const std::string& id, bool selected,
                                     std::string& ctx1, std::string& ctx2, int ctxN) {
    (void)kind, (void)id, (void)selected, (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnElementChanged(int kind, const std::string& id, std::string& ctx1,
                               std::string& ctx2, int ctxN) {
    (void)kind, (void)id, (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  // Any change of the subtitles: added, removed, cleared, retyped or moved with their clip.
  virtual int OnSubtitlesChanged(std::string& ctx1, std::string& ctx2, int ctxN) {
    (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnZoomChanged(std::string& ctx1, std::string& ctx2, int ctxN) {
    (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  // Space on the play head or an element: the preview plays or pauses from where it stands.
  virtual int OnPlayPauseKey(std::string& ctx1, std::string& ctx2, int ctxN) {
    (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
  virtual int OnElementEdit(int kind, const std::string& id, std::string& ctx1, std::string& ctx2,
                            int ctxN) {
    (void)kind, (void)id, (void)ctx1, (void)ctx2, (void)ctxN;
    return -1;
  }
};
