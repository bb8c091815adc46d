#pragma once

#include <string>

#include "ui/BaseWnd.h"

// A small borderless window that flies an icon from one screen point to another while
// shrinking it (a started task's icon flying to the task list), then closes and deletes
// itself.
class CWndAnimate : public BaseWnd {
 public:
  static constexpr DuiLib::UINT_PTR kTimerId = 10001;
  static constexpr int kSteps = 13;

  CWndAnimate();
  ~CWndAnimate() override;

  void SetImage(const std::wstring& path);
  void SetFlyPath(int startX, int startY, int endX, int endY);
  // Creates the window at the start point (no parent) and starts the flight.
  bool Start();

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  // One step of the flight; false once the icon has arrived (the caller closes it). Step n
  // puts the icon n thirteenths of the way along, so every flight, however short or straight,
  // takes its thirteen steps and ends at its end point.
  struct Flight {
    int x = 0, y = 0, startX = 0, startY = 0, endX = 0, endY = 0, step = 0;
    float width = 48, height = 48, shrinkW = 0, shrinkH = 0;
  };
  static Flight MakeFlight(int startX, int startY, int endX, int endY, int width, int height);
  static bool Step(Flight& flight);

 protected:
  void InitWindow() override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  std::wstring _image;
  int _width = 48;
  int _height = 48;
  Flight _flight;
  int _period = 30;
};
