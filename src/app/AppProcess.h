#pragma once

#include <functional>
#include <string>

// Process-wide helpers of the start-up and the shutdown.

// Downloaded subtitle fonts are registered for this process only (they vanish with it), so
// there is nothing to take back at start or at exit. Always true.
bool UnregisterDownloadedFonts();

// Starts the per-user plugin folder's "Setup.exe" with "-q"; false when there is none.
bool RunDownloadedInstaller();
bool RunDownloadedInstaller(const std::wstring& pluginDir);

// Called when the last embedded browser has closed: the main window finishes its exit.
void OnAllBrowsersClosed();
// Frees the media-file library and ends the logic layer; the main window's last exit step.
void UnloadMediaLibraryAndExitLogic();

// What the exit guard runs when a library ends the program from the UI thread (Qt's X11
// connection does when the display goes away): the work stops as on SIGTERM, without the
// windows, and the log is written out. The process's exit code: kExitDisplayGone when the
// watched display is gone (platform/BrokenDisplay.h), kExitEndedByLibrary otherwise.
// It runs inside the library's exit() call, wherever the library was in its work, with every
// object of the process still there. It may use the log, the held start-up writes, the logic's
// work (its jobs, their children and files) and any static or thread_local object. It must
// not touch a window or anything else that asks the display (the connection may be broken; the
// library would end the program again, then as usual), nor wait for the message loop or for
// work queued to this thread: neither runs again.
int StopAfterLibraryExit();

// What the exit guard runs when a library ends the program from another thread: the window
// thread is asked to call exit() itself, from its message loop, where the guard runs the stop
// above, once; the windows stop painting with it. Before the application object stands there is
// no loop to ask: the stop runs on the calling thread and the process ends.
void ExitOnWindowThread();

// The exit banner: the log's last entry of a run, however it ended.
inline constexpr wchar_t kExitBanner[] =
    L"-----------------------------QvAudio退出成功-----------------------------";
inline constexpr wchar_t kExitBannerSource[] = L"QvAudio";

// The log's last entry of a run that ended, however it ended.
void LogExitBanner();

// Why the per-user folder cannot hold the settings and logs; empty when it can.
std::wstring CheckUserFolderWritable(const std::wstring& appDataDir);

// Whether a window can be shown at all (a display, or a platform named by QT_QPA_PLATFORM).
bool CanShowWindows();
