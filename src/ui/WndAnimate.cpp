/*
 * Flies a small popup from one point to another in timed steps. SetImage and SetFlyPath prepare
 * the image and the course, Start shows the window and sets the timer, and each tick in
 * HandleMessage advances the flight by one Step until none is left, then closes the window. Since
 * the window deletes itself in OnFinalMessage, it must be made with new.
 */
#include "ui/WndAnimate.h"

#include <QWidget>

#include "duilib/UIControl.h"

CWndAnimate::CWndAnimate() {
  SetClassAndTitle(L"WndAnimateClass007", L"animate");
  _skinPath = L"WndAnimate/WndAnimate.xml";
  _shadowEnabled = false;
  _style = DuiLib::WS_POPUP;
  _exStyle = DuiLib::WS_EX_TOOLWINDOW | DuiLib::WS_EX_NOACTIVATE;
  OwnsItself();
}

CWndAnimate::~CWndAnimate() = default;

void CWndAnimate::SetImage(const std::wstring& path) {
  _image = path;
  _width = 48;
  _height = 48;
}

CWndAnimate::Flight CWndAnimate::MakeFlight(int startX, int startY, int endX, int endY, int width,
                                            int height) {
  Flight f;
  f.x = f.startX = startX;
  f.y = f.startY = startY;
  f.endX = endX;
  f.endY = endY;
  f.width = static_cast<float>(width);
  f.height = static_cast<float>(height);
  f.shrinkW = static_cast<float>(width - 20) / kSteps;
  f.shrinkH = static_cast<float>(height - 20) / kSteps;
  return f;
}

bool CWndAnimate::Step(Flight& f) {
  // The course is counted in steps, not read off the position: an axis with no distance to
  // go, or less than a step's worth, does not end the flight of the other.
  if (f.step >= kSteps) return false;
  ++f.step;
  // Multiplying before dividing keeps the integer course exact at its end: from 100 to 200, step 1
  // gives 100 + 100 / 13 = 107 and step 13 gives 200.
  f.x = f.startX + (f.endX - f.startX) * f.step / kSteps;
  f.y = f.startY + (f.endY - f.startY) * f.step / kSteps;
  // The cast drops the fraction at each step: from 48, 28 / 13 is about 2.15, so 45.85 becomes 45
  // and the size falls by 3 a step to 9.
  f.width = static_cast<float>(static_cast<int>(f.width - f.shrinkW));
  f.height = static_cast<float>(static_cast<int>(f.height - f.shrinkH));
  return true;
}

void CWndAnimate::SetFlyPath(int startX, int startY, int endX, int endY) {
  _flight = MakeFlight(startX, startY, endX, endY, _width, _height);
  _period = 30;
}

bool CWndAnimate::Start() {
  if (!GetHWND()) {
    // Self-deleting: nothing of this object is touched once creation has failed.
    if (!Create(nullptr, _flight.x, _flight.y)) return false;
  }
  MoveWindow(_flight.x, _flight.y, _width, _height, true, true);
  ShowWindow(true, false);
  SetTimer(kTimerId, static_cast<DuiLib::UINT>(_period));
  return true;
}

void CWndAnimate::InitWindow() {
  BaseWnd::InitWindow();
  if (DuiLib::CControlUI* bk = _pm.FindControl(L"bk")) {
    bk->SetBkImage((L"file='" + _image + L"'").c_str());
  }
}

DuiLib::LRESULT CWndAnimate::HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                           DuiLib::LPARAM lParam) {
  if (uMsg == DuiLib::WM_TIMER && wParam == kTimerId) {
    if (Step(_flight)) {
      MoveWindow(_flight.x, _flight.y, static_cast<int>(_flight.width),
                 static_cast<int>(_flight.height), true, true);
    } else {
      // The thirteenth tick reaches the end point, so this runs on the fourteenth, about 420 ms
      // after Start at a period of 30.
      KillTimer(kTimerId);
      if (!_isClosing) CloseWindow(1);
    }
    return 0;
  }
  return BaseWnd::HandleMessage(uMsg, wParam, lParam);
}

void CWndAnimate::OnFinalMessage(DuiLib::HWND) { delete this; }
