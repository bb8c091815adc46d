/*
 * Works out window rectangles inside a monitor's work area and infers a panel's place from the gap
 * around that area. Fitting settles the size, then hands over to centring, which clamps each axis
 * on its own. Only the last function looks up a monitor; the others use just their arguments.
 */
#include "duilib/UIWorkArea.h"

#include <algorithm>

#include "duilib/WindowWnd.h"

namespace DuiLib {

namespace {

long Fit(long start, long length, long low, long high) {
  // This also keeps std::clamp valid, whose upper bound must not fall below its lower: within 0 to
  // 1000, a length of 300 at 800 moves to 700, and one of 1200 starts at 0.
  if (length >= high - low) return low;
  return std::clamp(start, low, high - length);
}

}  // namespace

RECT CenterRectInWorkArea(SIZE size, const RECT& area, const RECT& work) {
  long x = area.left + (area.Width() - size.cx) / 2;
  long y = area.top + (area.Height() - size.cy) / 2;
  if (!work.IsEmpty()) {
    x = Fit(x, size.cx, work.left, work.right);
    y = Fit(y, size.cy, work.top, work.bottom);
  }
  return {x, y, x + size.cx, y + size.cy};
}

RECT FitRectInWorkArea(SIZE size, SIZE minSize, const RECT& area, const RECT& work) {
  if (!work.IsEmpty()) {
    // The minimum is applied last and so wins: width 900, work area 800 and minimum 850 give 850.
    size.cx = std::max(std::min(size.cx, work.Width()), minSize.cx);
    size.cy = std::max(std::min(size.cy, work.Height()), minSize.cy);
  }
  return CenterRectInWorkArea(size, area, work);
}

bool RefitRectInWorkArea(const RECT& now, SIZE fitted, SIZE size, SIZE minSize, const RECT& work,
                         RECT& to) {
  if (work.IsEmpty() || now.Width() != fitted.cx || now.Height() != fitted.cy) return false;
  if (now.left >= work.left && now.top >= work.top && now.right <= work.right &&
      now.bottom <= work.bottom) {
    return false;
  }
  // Starting from the unfitted size lets a window that was shrunk before grow again in a larger
  // work area.
  to = FitRectInWorkArea(size, minSize, work, work);
  return !(to == now);
}

bool TaskbarRectOf(const RECT& monitor, const RECT& work, RECT& bar, UINT& edge) {
  bar = {};
  edge = ABE_BOTTOM;
  struct Strip {
    UINT edge;
    long thickness;
    RECT rc;
  };
  const Strip strips[] = {
      {ABE_BOTTOM,
       monitor.bottom - work.bottom,
       {monitor.left, work.bottom, monitor.right, monitor.bottom}},
      {ABE_TOP, work.top - monitor.top, {monitor.left, monitor.top, monitor.right, work.top}},
      {ABE_LEFT, work.left - monitor.left, {monitor.left, monitor.top, work.left, monitor.bottom}},
      {ABE_RIGHT,
       monitor.right - work.right,
       {work.right, monitor.top, monitor.right, monitor.bottom}},
  };
  const Strip* best = nullptr;
  for (const Strip& s : strips) {
    // The strict comparison keeps the earlier entry on a tie, so the array's order matters.
    if (s.thickness > 0 && (!best || s.thickness > best->thickness)) best = &s;
  }
  if (!best) return false;
  bar = best->rc;
  edge = best->edge;
  return true;
}

bool GetTaskbarRect(HWND hWnd, RECT& bar, UINT& edge) {
  RECT monitor;
  RECT work;
  bool primary = true;
  if (!GetMonitorRects(hWnd, monitor, work, primary)) {
    bar = {};
    edge = ABE_BOTTOM;
    return false;
  }
  return TaskbarRectOf(monitor, work, bar, edge);
}

}  // namespace DuiLib
