// Installs the crash handler and then fails the way argv[1] asks:
//   crash_child <mode> <dump folder> [more arguments, e.g. --type=renderer]
// The display modes take a folder as the third argument, for a display server of their own
// (":90") that the program is connected to when it faults: "display-gone" after the server
// ended the connection, "display-standing" while it stands; the log's last entries for the
// display's end go to "QvAudio.log" in that folder.
// "exit-on-worker" runs a painting window under the exit guard, as the client does, and calls
// exit() on a worker thread once the window has painted.
// Started without arguments, as the crash reporter starts the client again, it says
// "restarted" on descriptor 0 when that is a pipe (the test's) and ends.
#include "app/AppProcess.h"
#include "app/CrashHandler.h"
#include "platform/BrokenDisplay.h"
#include "platform/ExitGuard.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Read at run time: a write to a constant address is one the optimiser sees to be out of
// bounds, and it says so (-Warray-bounds) in a release build.
volatile std::uintptr_t g_lowAddress = 0x10;

void WriteToLowAddress() { *reinterpret_cast<volatile int*>(g_lowAddress) = 1; }

int Recurse(int depth) {
  if (depth < 0) return 0;  // never true; keeps the recursion from being called infinite
  volatile char pad[256];
  pad[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + pad[0];
}

// Listens as display ":90" under the folder and connects to itself; the server's end of the
// connection is closed when `ended`.
bool ConnectToOwnDisplay(const std::string& folder, bool ended) {
  const std::string socketFolder = folder + "/.X11-unix";
  ::mkdir(socketFolder.c_str(), 0700);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = socketFolder + "/X90";
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::connect(client, reinterpret_cast<sockaddr*>(&address), size) != 0) {
    return false;
  }
  const int server = ::accept(listener, nullptr, nullptr);
  if (server < 0) return false;
  if (ended) ::close(server);
  return true;
}

// Paints all the time, reading a static object as the client's windows do; once painted, a
// worker thread calls exit() as a library does.
class PaintingWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    static const std::string kText = "painting";
    QPainter(this).drawText(rect(), QString::fromStdString(kText));
    if (!_exitCalled) {
      _exitCalled = true;
      std::thread([] { std::exit(9); }).detach();
    }
    update();
  }

 private:
  bool _exitCalled = false;
};

int ExitOnAWorkerThread(int argc, char** argv) {
  const platform::ExitGuard guard(&StopAfterLibraryExit, &ExitOnWindowThread);
  QApplication app(argc, argv);
  PaintingWindow window;
  window.resize(64, 64);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    static const char kSaid[] = "restarted";
    struct stat input {};
    if (::fstat(0, &input) == 0 && S_ISFIFO(input.st_mode)) (void)!::write(0, kSaid, sizeof kSaid);
    return 2;
  }
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  std::wstring commandLine;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) commandLine += L' ';
    for (const char* p = argv[i]; *p != '\0'; ++p) commandLine += static_cast<wchar_t>(*p);
  }
  CrashEnvironment env;
  for (const char* p = argv[2]; *p != '\0'; ++p) env.dumpFolder += static_cast<wchar_t>(*p);
  env.programPath = CrashHandler::GetExePath();
  env.appVersion = L"1.2.3.4";
  env.deviceId = L"dev-id";
  env.osDescription = L"TestOS(1.2.3 x)\r\n";
  env.localIp = L"10.0.0.1";
  env.brandKey = L"qvdx";
  const bool displayMode = mode == "display-gone" || mode == "display-standing";
  if (displayMode && argc < 4) return 2;
  if (displayMode) {
    platform::WatchDisplay(":90");
    std::wstring log;
    for (const char* p = argv[3]; *p != '\0'; ++p) log += static_cast<wchar_t>(*p);
    CrashHandler::Instance().PrepareDisplayGoneEntries(log + L"/QvAudio.log");
  }
  CrashHandler::Instance().Install(commandLine, L"", env);
  if (mode == "exit-on-worker") return ExitOnAWorkerThread(argc, argv);

  if (mode == "segv") WriteToLowAddress();
  if (displayMode) {
    if (argc < 4 || !ConnectToOwnDisplay(argv[3], mode == "display-gone")) return 2;
    WriteToLowAddress();
  }
  if (mode == "abort") std::abort();
  if (mode == "disabled") {
    CrashHandler::Instance().SetDisabled(true);
    WriteToLowAddress();
  }
  if (mode == "relock") {
    // Another module trying to take the fault signals over, both ways.
    signal(SIGSEGV, SIG_DFL);
    using SigactionFn = int (*)(int, const struct sigaction*, struct sigaction*);
    auto other = reinterpret_cast<SigactionFn>(dlsym(RTLD_DEFAULT, "sigaction"));
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    if (other != nullptr) other(SIGSEGV, &dfl, nullptr);
    WriteToLowAddress();
  }
  if (mode == "stack") return Recurse(0);
  if (mode == "thread") std::thread(WriteToLowAddress).join();
  return 3;
}
