#pragma once

#include <functional>
#include <string>
#include <vector>

// Hands files, folders and web addresses to the desktop's file manager and default programs.
// Programs are started from argv vectors, never through a shell, with no descriptor of the
// client's but 0, 1 and 2 (all on /dev/null).
namespace platform {

// Told once, on any thread, whether the desktop took what it was handed, when the program
// that opens it has ended: false when it failed (no program for the file, no file manager, no
// browser), however long that took. The opener may run the file's program until the user
// closes it, so the answer can come much later, or never while the program runs.
using OpenOutcome = std::function<void(bool opened)>;

class IDesktopOpener {
 public:
  virtual ~IDesktopOpener() = default;
  // Shows the folder of an existing file (absolute UTF-8 path) with the file selected. False
  // when no program could be started for it (`outcome` is then never told); otherwise the
  // request is handed off and `outcome` told later.
  virtual bool ShowItemInFolder(const std::string& path, OpenOutcome outcome) = 0;
  // Opens an existing file or folder (absolute UTF-8 path) with the desktop's program for its
  // type; the same answers as ShowItemInFolder.
  virtual bool OpenFile(const std::string& path, OpenOutcome outcome) = 0;
  // Opens a web address in the default browser. The caller has checked that it is one. The
  // same answers as OpenFile.
  virtual bool OpenUrl(const std::string& url, OpenOutcome outcome) = 0;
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
// The argv that opens a file with the default program for its type.
std::vector<std::string> OpenFileCommand(const std::string& path);

// The argv that opens a web address in the default browser.
std::vector<std::string> OpenUrlCommand(const std::string& url);

}  // namespace platform
