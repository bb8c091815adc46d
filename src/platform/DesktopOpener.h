#pragma once

#include <string>
#include <vector>

// Hands files and folders to the desktop's file manager. Programs are started from argv
// vectors, never through a shell.
namespace platform {

class IDesktopOpener {
 public:
  virtual ~IDesktopOpener() = default;
  // Shows the folder of an existing file (absolute UTF-8 path) with the file selected.
  // Returns once the request is handed off; the file manager opens on its own.
  virtual bool ShowItemInFolder(const std::string& path) = 0;
  // Opens a web address in the default browser. The caller has checked that it is one.
  virtual bool OpenUrl(const std::string& url) = 0;
};

// The installed opener, or the default one that asks the file manager over the session bus
// and falls back to opening the folder.
IDesktopOpener& GetDesktopOpener();
// Null restores the default.
void SetDesktopOpener(IDesktopOpener* opener);

// The argv that asks the session's file manager to show the file selected.
std::vector<std::string> ShowItemsCommand(const std::string& path);
// The argv that opens a folder in the default file manager.
std::vector<std::string> OpenFolderCommand(const std::string& folder);

// The argv that opens a web address in the default browser.
std::vector<std::string> OpenUrlCommand(const std::string& url);

// Starts the program (looked up in PATH) with its output discarded and waits for it; the exit
// code, or -1 when it could not be started or did not exit normally.
int RunAndWait(const std::vector<std::string>& argv);

}  // namespace platform
