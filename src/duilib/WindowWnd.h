#pragma once

#include <QtCore/qnamespace.h>

#include <memory>
#include <string>
#include <vector>

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

// A top-level window driven by Win32-style messages. Qt events of the host widget are turned
// into WM_* messages in one place and handed to HandleMessage; PostMessage queues them on the
// UI loop, SendMessage delivers at once.
class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  HWND GetHWND() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = 0,
              int y = 0, int cx = 0, int cy = 0);
  void ShowWindow(bool bShow = true, bool bTakeFocus = true);
  // Runs a nested loop until the window is destroyed; the owner is disabled meanwhile.
  virtual UINT ShowModal();
  virtual void Close(UINT nRet = 1);
  void CenterWindow();
  void SetIcon(UINT nRes);

  LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Window timers: WM_TIMER with wParam = id every uElapse ms until KillTimer.
  bool SetTimer(UINT_PTR nIDEvent, UINT uElapse);
  bool KillTimer(UINT_PTR nIDEvent);

  HWND GetOwner() const { return m_hWndOwner; }
  DWORD GetStyle() const { return m_dwStyle; }
  DWORD GetExStyle() const { return m_dwExStyle; }
  void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
  bool IsZoomed() const { return m_bZoomed; }
  bool IsIconic() const;
  bool IsWindowVisible() const;
  RECT GetWindowRect() const;
  RECT GetClientRect() const;
  // SetWindowPos without activation or z-order change; a negative size keeps the size.
  void MoveWindow(int x, int y, int cx, int cy, bool bMove = true, bool bSize = true);
  // Moves and sizes the window (SWP_NOMOVE/SWP_NOSIZE keep either) and shows it with
  // SWP_SHOWWINDOW. WM_WINDOWPOSCHANGING goes first with the new rectangle, and what its
  // handlers leave in it is what happens.
  bool SetWindowPos(int x, int y, int cx, int cy, UINT uFlags);
  void SetWindowText(LPCTSTR text);
  CDuiString GetWindowText() const;
  // Accepts dropped files (WM_DROPFILES; wParam points at the list, see DragQueryFiles).
  void DragAcceptFiles(bool bAccept);
  // The region of a round-cornered window; an empty size removes it.
  void SetRoundRegion(int cx, int cy);
  void DestroyWindow();

  virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

  static CWindowWnd* FromHWND(HWND hWnd);

 protected:
  virtual LPCTSTR GetWindowClassName() const = 0;
  virtual LPCTSTR GetSuperClassName() const { return nullptr; }
  virtual UINT GetClassStyle() const { return 0; }
  virtual void OnFinalMessage(HWND hWnd) { (void)hWnd; }
  // The shared tail of the modal loops: runs until the window is gone or the application
  // quits. Returns the WM_CLOSE result; quitCode is set when a quit ended the loop.
  UINT RunModalLoop(bool& bQuit, int& quitCode);

  HWND m_hWnd = nullptr;
  HWND m_hWndOwner = nullptr;
  DWORD m_dwStyle = 0;
  DWORD m_dwExStyle = 0;
  bool m_bZoomed = false;
  RECT m_rcRestore;

 private:
  friend class UIWindowHost;
  LRESULT DefaultProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
  // Set while SetWindowPos applies a rectangle its WM_WINDOWPOSCHANGING already announced.
  bool IsApplyingWindowPos() const;
  // A move or size the window system made on its own (a drag, the window manager): the
  // handlers see it as WM_WINDOWPOSCHANGING after the fact and may still correct it.
  void OnSystemWindowPos();
  bool ChangeWindowPos(WINDOWPOS& pos);
  // Under a window manager that maximises, the maximised state is its: Maximize and Restore
  // ask it, and what it does by itself (its keys, its menu, a snap to the screen's top) comes
  // back through OnWindowStateChanged as the SC_MAXIMIZE or SC_RESTORE the window would have
  // been sent. Without one, the window is sized to the work area by hand.
  void Maximize();
  void Restore();
  void OnWindowStateChanged();
  bool IsZoomedByHand() const;
  // Sets Qt's state of the window, which asks the window manager; no command comes back of it.
  void RequestWindowState(Qt::WindowStates state);
  // Keeps the last two rectangles the window had while shown normally: a maximise by the window
  // manager reaches the program after the new size, the rectangle before it is the normal one.
  void NoteNormalRect();
  struct Impl;
  std::unique_ptr<Impl> d;
};

// The paths of a WM_DROPFILES message.
const std::vector<std::wstring>& DragQueryFiles(WPARAM wParam);

bool IsWindow(HWND hWnd);
bool IsWindowEnabled(HWND hWnd);
void EnableWindow(HWND hWnd, bool bEnable);
// The shown, enabled top-level window that hWnd owns, through owned windows that a box of
// their own disables; null when there is none.
HWND GetEnabledPopup(HWND hWnd);
void SetFocus(HWND hWnd);
void SetForegroundWindow(HWND hWnd);
// Ends every running loop; nested modal loops pass it outwards.
void PostQuitMessage(int nExitCode);
// Work area and whole area of the monitor that holds most of the window (the primary one when
// hWnd is null).
bool GetMonitorRects(HWND hWnd, RECT& rcMonitor, RECT& rcWork, bool& bPrimary);

}  // namespace DuiLib
