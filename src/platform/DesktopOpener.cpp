#include "platform/DesktopOpener.h"

#include <atomic>
#include <utility>

#include "platform/ChildProcess.h"

namespace platform {
namespace {

// A file URI for dbus-send: its array syntax splits at commas, so everything but unreserved
// characters and '/' is percent-encoded.
std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char ch : path) {
    const auto b = static_cast<unsigned char>(ch);
    const bool keep = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                      ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~';
    if (keep) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 0x0F];
    }
  }
  return uri;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void Tell(const OpenOutcome& outcome, bool opened) {
  if (outcome) outcome(opened);
}

// Starts the program (looked up in PATH) away from the client: its streams on /dev/null, no
// descriptor of the client's, alive after the client has gone. `ended` gets its exit code
// whenever it ends; false when it could not be started, and `ended` is then never told.
bool Spawn(const std::vector<std::string>& argv, std::function<void(int exitCode)> ended) {
  if (argv.empty()) return false;
  ChildProcessOptions options;
  options.program = argv.front();
  options.args.assign(argv.begin() + 1, argv.end());
  options.searchPath = true;
  return StartDetached(std::move(options), std::move(ended)) == 0;
}

// The opener's answer is its exit code, however long it takes: xdg-open may run the file's
// program in the foreground and end only when the user closes it, or fail only after a slow
// look for a program on a busy machine. A failure is told whenever it comes.
bool Watch(const std::vector<std::string>& argv, OpenOutcome outcome) {
  return Spawn(argv, [outcome = std::move(outcome)](int code) { Tell(outcome, code == 0); });
}

class SpawningOpener : public IDesktopOpener {
 public:
  bool ShowItemInFolder(const std::string& path, OpenOutcome outcome) override {
    const std::string folder = FolderOf(path);
    // The file manager may take its time to answer; the UI thread does not wait for it.
    const auto answered = [folder, outcome](int code) {
      if (code == 0) return Tell(outcome, true);
      if (!Watch(OpenFolderCommand(folder), outcome)) Tell(outcome, false);
    };
    if (Spawn(ShowItemsCommand(path), answered)) return true;
    return Watch(OpenFolderCommand(folder), std::move(outcome));
  }
  bool OpenFile(const std::string& path, OpenOutcome outcome) override {
    return Watch(OpenFileCommand(path), std::move(outcome));
  }
  bool OpenUrl(const std::string& url, OpenOutcome outcome) override {
    return Watch(OpenUrlCommand(url), std::move(outcome));
  }
};

std::atomic<IDesktopOpener*> g_opener{nullptr};

}  // namespace

IDesktopOpener& GetDesktopOpener() {
  static SpawningOpener fallback;
  IDesktopOpener* installed = g_opener.load();
  return installed != nullptr ? *installed : fallback;
}

void SetDesktopOpener(IDesktopOpener* opener) { g_opener.store(opener); }

std::vector<std::string> ShowItemsCommand(const std::string& path) {
  return {"dbus-send",
          "--session",
          "--print-reply",
          "--dest=org.freedesktop.FileManager1",
          "--type=method_call",
          "/org/freedesktop/FileManager1",
          "org.freedesktop.FileManager1.ShowItems",
          "array:string:" + FileUri(path),
          "string:"};
}

std::vector<std::string> OpenFolderCommand(const std::string& folder) {
  return {"xdg-open", folder};
}

std::vector<std::string> OpenFileCommand(const std::string& path) {
  return {"xdg-open", FileUri(path)};
}

std::vector<std::string> OpenUrlCommand(const std::string& url) { return {"xdg-open", url}; }

}  // namespace platform
