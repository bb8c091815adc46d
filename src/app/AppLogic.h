#pragma once

#include <memory>

class MainWnd;

// The logic layer's start and end as the program drives them: the skin package, the worker
// pool, the settings, the stored user, the application data, the main window and the
// statistics reporter.
bool InitLogic();
void ExitLogic();
// The main window once made; null before and after.
std::shared_ptr<MainWnd> AppMainWnd();
// Registers every page this build has in the page registry.
void RegisterPages();
// Ends the process's run without questions: the desktop session is ending or the process was
// asked to stop. Work in progress is cancelled as at a normal exit.
void ExitForSession();
