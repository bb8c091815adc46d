#include "platform/DesktopOpener.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

extern char** environ;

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

// How long an opener program may take to fail. xdg-open gives up within it when nothing takes
// the file; one still running has started the file's program, and may wait until the user
// closes it, so its later exit code says nothing about the opening.
constexpr int kQuickFailureMs = 5000;
constexpr int kStillRunning = -2;

// Starts the program (looked up in PATH) with its standard streams on /dev/null; -1 when it
// could not be started. glibc's posix_spawnp reports a failed exec itself (its child writes
// the error back before the call returns), so -1 also means there is no such program.
pid_t SpawnQuiet(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for the child; its exit code, or -1 when it did not exit normally.
int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reap within the bound, or kStillRunning. Without pidfds it waits for the end.
int ReapWithin(pid_t pid, int boundMs) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd ended{fd, POLLIN, 0};
    int ready = 0;
    do {
      ready = ::poll(&ended, 1, boundMs);
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    if (ready == 0) return kStillRunning;
  }
  return Reap(pid);
}

void Tell(const OpenOutcome& outcome, bool opened) {
  if (outcome) outcome(opened);
}

// Tells the opener program's answer, then waits for its end: nobody else reaps it.
void TellAndReap(pid_t opener, const OpenOutcome& outcome) {
  const int code = ReapWithin(opener, kQuickFailureMs);
  Tell(outcome, code == kStillRunning || code == 0);
  if (code == kStillRunning) Reap(opener);
}

class SpawningOpener : public IDesktopOpener {
 public:
  bool ShowItemInFolder(const std::string& path, OpenOutcome outcome) override {
    const pid_t asked = SpawnQuiet(ShowItemsCommand(path));
    if (asked < 0) return OpenFolder(FolderOf(path), std::move(outcome));
    // The file manager may take its time to answer; the UI thread does not wait for it.
    std::thread([asked, path, outcome = std::move(outcome)] {
      if (Reap(asked) == 0) return Tell(outcome, true);
      const pid_t opener = SpawnQuiet(OpenFolderCommand(FolderOf(path)));
      if (opener < 0) return Tell(outcome, false);
      TellAndReap(opener, outcome);
    }).detach();
    return true;
  }
  bool OpenFile(const std::string& path, OpenOutcome outcome) override {
    return Watch(SpawnQuiet(OpenFileCommand(path)), std::move(outcome));
  }
  bool OpenUrl(const std::string& url) override {
    std::thread([url] { RunAndWait(OpenUrlCommand(url)); }).detach();
    return true;
  }

 private:
  static bool OpenFolder(const std::string& folder, OpenOutcome outcome) {
    return Watch(SpawnQuiet(OpenFolderCommand(folder)), std::move(outcome));
  }
  static bool Watch(pid_t opener, OpenOutcome outcome) {
    if (opener < 0) return false;
    std::thread([opener, outcome = std::move(outcome)] { TellAndReap(opener, outcome); }).detach();
    return true;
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

int RunAndWait(const std::vector<std::string>& argv) {
  const pid_t pid = SpawnQuiet(argv);
  return pid < 0 ? -1 : Reap(pid);
}

}  // namespace platform
