#include "ui/UIMusicWav.h"

#include <ctime>
#include <cwchar>
#include <random>
#include <string>

#include "duilib/UIManager.h"

UIMusicWav::UIMusicWav() = default;

UIMusicWav::~UIMusicWav() {
  if (_timerActive && m_pManager) m_pManager->KillTimer(this, kTimerId);
}

DuiLib::LPCTSTR UIMusicWav::GetClass() const { return L"UIMusicWav"; }

DuiLib::LPVOID UIMusicWav::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"UIMusicWav") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void UIMusicWav::SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  const auto number = [pstrValue]() {
    return static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
  };
  // "wavcouunt" is the attribute's name in every skin that uses the control.
  if (name == L"wavcouunt") {
    _count = number();
  } else if (name == L"wavwidth") {
    _barWidth = number();
  } else if (name == L"wavspace") {
    _barSpace = number();
  } else if (name == L"updatetime") {
    _updateTime = number();
    if (_timerActive) {
      DisarmTimer();
      if (_started) ArmTimer();
    }
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void UIMusicWav::Init() {
  GenerateBars();
  CControlUI::Init();
}

void UIMusicWav::GenerateBars() {
  _heights.clear();
  _seed = _seed == 0 ? static_cast<unsigned>(std::time(nullptr)) + _seedOffset : _seed + 1;
  // A generator of its own: reseeding the process-wide one every tick would disturb every
  // other user of it.
  std::minstd_rand generator(_seed);
  for (int i = 0; i < _count; ++i) _heights.push_back(static_cast<int>(generator() % 8) + 1);
}

void UIMusicWav::ArmTimer() {
  if (!m_pManager || _updateTime <= 0) return;
  if (m_pManager->SetTimer(this, kTimerId, static_cast<DuiLib::UINT>(_updateTime))) {
    _timerActive = true;
  }
}

void UIMusicWav::DisarmTimer() {
  if (m_pManager) m_pManager->KillTimer(this, kTimerId);
  _timerActive = false;
}

void UIMusicWav::Start() {
  _started = true;
  _seed = 0;
  if (!_timerActive) ArmTimer();
}

void UIMusicWav::Stop() {
  _started = false;
  DisarmTimer();
}

void UIMusicWav::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  FollowVisibility();
}

void UIMusicWav::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  FollowVisibility();
}

void UIMusicWav::FollowVisibility() {
  if (!IsVisible()) {
    if (_timerActive) DisarmTimer();
  } else if (!_timerActive && _started) {
    ArmTimer();
  }
}

void UIMusicWav::DoEvent(DuiLib::TEventUI& event) {
  if (!m_pManager || m_pManager->IsBeingDestroyed()) return;
  if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == kTimerId) {
    GenerateBars();
    Invalidate();
    return;
  }
  CControlUI::DoEvent(event);
}

DuiLib::RECT UIMusicWav::BarRect(const DuiLib::RECT& rc, int fixedHeight, int index, int value,
                                 int barWidth, int barSpace) {
  const int left = rc.left + index * (barWidth + barSpace);
  const int height = 2 * value;
  const int top = rc.top + (fixedHeight - height) / 2;
  return {left, top, left + barWidth, top + height};
}

void UIMusicWav::PaintBkImage(DuiLib::HDC hDC) {
  for (int i = 0; i < static_cast<int>(_heights.size()); ++i) {
    const DuiLib::RECT bar =
        BarRect(m_rcItem, GetFixedHeight(), i, _heights[i], _barWidth, _barSpace);
    DrawImage(hDC, L"file='Public/music_wav.png' corner='1,1,1,1'", &bar);
  }
}
