// Installs the crash handler and then fails the way argv[1] asks:
//   crash_child <mode> <dump folder> [more arguments, e.g. --type=renderer]
// Started without arguments, as the crash reporter starts the client again, it says
// "restarted" on descriptor 0 when that is a pipe (the test's) and ends.
#include "app/CrashHandler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

void WriteToLowAddress() { *reinterpret_cast<volatile int*>(0x10) = 1; }

int Recurse(int depth) {
  if (depth < 0) return 0;  // never true; keeps the recursion from being called infinite
  volatile char pad[256];
  pad[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + pad[0];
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
  CrashHandler::Instance().Install(commandLine, L"", env);

  if (mode == "segv") WriteToLowAddress();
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
