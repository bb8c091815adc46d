#pragma once

#include <vector>

#include "duilib/UIControl.h"

// A row of bars jumping at random while a preview plays (the pickers' tiles).
class UIMusicWav : public DuiLib::CControlUI {
 public:
  static constexpr DuiLib::UINT kTimerId = 10001;

  UIMusicWav();
  ~UIMusicWav() override;

  DuiLib::LPCTSTR GetClass() const override;
  DuiLib::LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void Init() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override;
  void PaintBkImage(DuiLib::HDC hDC) override;

  void Start();
  void Stop();
  // Tiles of one list start at different seeds: the pickers pass the tile's position.
  void SetSeedOffset(unsigned offset) { _seedOffset = offset; }

  bool IsStarted() const { return _started; }
  bool IsTimerActive() const { return _timerActive; }
  int GetUpdateTime() const { return _updateTime; }
  const std::vector<int>& GetHeights() const { return _heights; }
  // The rectangle of bar i of a control at rc with the given fixed height.
  static DuiLib::RECT BarRect(const DuiLib::RECT& rc, int fixedHeight, int index, int value,
                              int barWidth, int barSpace);

 private:
  void GenerateBars();
  void ArmTimer();
  void DisarmTimer();
  // A hidden control does not tick; shown again it ticks on while its animation is wanted.
  void FollowVisibility();

  int _count = 24;
  int _barWidth = 2;
  int _barSpace = 2;
  int _updateTime = 40;
  unsigned _seedOffset = 0;
  unsigned _seed = 0;
  bool _started = false;
  bool _timerActive = false;
  std::vector<int> _heights;
};
