#pragma once

#include <cstdint>

#include "duilib/UIVerticalLayout.h"

// The preview position bar of the pages: a play marker and optional start and end markers,
// each held as a ratio of the total time in units of 1/100,000,000.
class CUnitProgress : public DuiLib::CVerticalLayoutUI {
 public:
  static constexpr int64_t kFull = 100000000;
  static constexpr int kRelayoutEvent = 1000001;

  CUnitProgress();
  ~CUnitProgress() override;

  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;

  void SetTotalTime(int64_t total);
  void SetPlayTime(int64_t time);
  void SetEndTime(int64_t time);
  void ResetStart();
  int64_t RatioToTime(int64_t ratio) const;
  void HideEndLine();
  bool SetPlayRatio(int64_t ratio, bool notify);
  bool SetStartRatio(bool notify, int64_t ratio, bool movePlay);
  bool SetEndRatio(bool notify, int64_t ratio, bool movePlay);

  // A time as a ratio of the total: 0 before the start, the full ratio at or past the end.
  static int64_t TimeToRatio(int64_t time, int64_t total);
  static int64_t RatioToTime(int64_t ratio, int64_t total);
  // Pixel offset of a ratio on a track w pixels wide, and the ratio under a pixel offset
  // (none while the track has no width).
  static int64_t RatioOffset(int64_t ratio, int64_t width);
  static bool OffsetRatio(int64_t offset, int64_t width, int64_t& ratio);

  int64_t _playRatio = 0;
  int64_t _startRatio = 0;
  int64_t _endRatio = kFull;
  int64_t _total = 0;

 private:
  enum class Marker { None, Play, Start, End };
  void Relayout();
  int TrackWidth() const;
  bool OnPartEvent(void* param);
  bool OnPlayLineSize(void* param);

  DuiLib::CControlUI* _background = nullptr;
  DuiLib::CControlUI* _fill = nullptr;
  DuiLib::CControlUI* _playLine = nullptr;
  DuiLib::CControlUI* _startLine = nullptr;
  DuiLib::CControlUI* _endLine = nullptr;
  Marker _dragged = Marker::None;
  bool _dragging = false;
  bool _endBounded = true;
  bool _startBounded = true;
  int _leftMargin = 6;
  int _rightMargin = 6;
  bool _built = false;
};
