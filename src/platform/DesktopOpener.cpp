#include "platform/DesktopOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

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

class SpawningOpener : public IDesktopOpener {
 public:
  bool ShowItemInFolder(const std::string& path) override {
    // The file manager may take its time to answer; the UI thread does not wait for it.
    std::thread([path] {
      if (RunAndWait(ShowItemsCommand(path)) != 0) RunAndWait(OpenFolderCommand(FolderOf(path)));
    }).detach();
    return true;
  }
  bool OpenUrl(const std::string& url) override {
    std::thread([url] { RunAndWait(OpenUrlCommand(url)); }).detach();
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

std::vector<std::string> OpenUrlCommand(const std::string& url) { return {"xdg-open", url}; }

int RunAndWait(const std::vector<std::string>& argv) {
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
  if (rc != 0) return -1;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace platform
