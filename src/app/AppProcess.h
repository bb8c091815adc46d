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
// windows, and the log is written out. The process's exit code: kExitDisplayGone or
// kExitEndedByLibrary.
int StopAfterLibraryExit();

// Why the per-user folder cannot hold the settings and logs; empty when it can.
std::wstring CheckUserFolderWritable(const std::wstring& appDataDir);

// Whether a window can be shown at all (a display, or a platform named by QT_QPA_PLATFORM).
bool CanShowWindows();
