#pragma once

#include <memory>

class AppMainWndHost;
class CPageTaskCenter;
class MainWnd;

// The logic layer's start and end as the program drives them (LogicMgr with this program's
// window manager), and the main window it makes.
bool InitLogic();
void ExitLogic();
// The logic's end when the program cannot go its own way out (a library ended it): the work
// in progress stops and what it left goes, as in ExitLogic, but no window is touched (their
// display may be gone). Nothing when the logic never started.
void ExitLogicWithoutWindows();
// The main window once made; null before. Set, it is also the window manager's main window,
// whose exit step it runs.
std::shared_ptr<MainWnd> AppMainWnd();
void SetAppMainWnd(std::shared_ptr<MainWnd> wnd);
// Drops the main window object once the loop has ended.
void ReleaseAppMainWnd();
AppMainWndHost& AppHost();
// Makes every control class and work function of the higher areas known.
void RegisterPages();
// The task list page of the main window; null when there is none.
CPageTaskCenter* AppTaskCenter();
// Ends the process's run without questions: the desktop session is ending or the process was
// asked to stop. Work in progress is cancelled as at a normal exit.
void ExitForSession();
