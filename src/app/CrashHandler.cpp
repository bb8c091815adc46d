/*
 * Gathers what a crash report needs while the process is still healthy, then uses it inside the
 * signal handler. Install builds one record of paths, header bytes and reporter arguments,
 * publishes it through an atomic pointer, and only then hooks the crash signals to Filter. Filter
 * reads that record, writes the report and the dump, and starts the reporter.
 * PrepareDisplayGoneEntries publishes a second, independent record, which Filter uses when the
 * display is gone. Once published, either record is replaced through its pointer and not edited.
 */
#include "app/CrashHandler.h"

#include "BuildConfig.h"
#include "app/AppEntry.h"
#include "app/CrashReport.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/LogTail.h"
#include "base/SystemInfo.h"
#include "platform/BrokenDisplay.h"
#include "platform/DumpWriter.h"
#include "platform/Fd.h"
#include "platform/NamedMutex.h"
#include "platform/ProgramPath.h"
#include "platform/SignalSafeSpawn.h"
#include "platform/Unicode.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Everything the filter touches, built completely before the handlers go in and never
// changed afterwards (a new installation publishes a new one).
struct PreparedCrash {
  bool report = false;
  std::string reportPath;
  std::string dumpPath;
  std::string archivePath;
  std::string headerBytes;
  std::string reporterPath;
  std::vector<std::string> reporterArgs;
  // Pointers into the buffers of reporterArgs, closed by a null as exec expects; changing or
  // moving those strings later would leave them dangling.
  std::vector<char*> reporterArgv;
  std::string debugLine;
};

std::atomic<const PreparedCrash*> g_prepared{nullptr};

// The log's last entries after the display went away, made at start-up.
struct DisplayGoneEntries {
  explicit DisplayGoneEntries(long utcOffset) : tail(utcOffset) {}
  int fd = -1;
  LogTail tail;
};

std::atomic<DisplayGoneEntries*> g_displayGoneEntries{nullptr};

// Runs in the signal handler: clock_gettime is async-signal-safe, while localtime_r is not, so the
// UTC offset was stored in the tail beforehand.
void WriteDisplayGoneEntries() {
  DisplayGoneEntries* entries = g_displayGoneEntries.load();
  if (entries == nullptr || entries->fd < 0) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  entries->tail.Write(entries->fd, static_cast<long long>(now.tv_sec));
}

std::string Narrow(const std::wstring& text) { return platform::WideToUtf8String(text); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

// The result has no trailing slash: "/opt/app/prog" gives "/opt/app", and a bare "prog" gives an
// empty string.
std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring ReadDeviceId() {
  const std::wstring folder = GetApplicationIdDir();
  if (folder.empty()) return {};
  std::string bytes;
  if (!ReadFileToString(bytes, JoinPath(folder, L"id"))) return {};
  return platform::Utf8ToWideString(bytes);
}

}  // namespace

std::wstring CrashReportPath(const std::wstring& dumpFolder) {
  return JoinPath(dumpFolder, L"core_errfile.dat");
}
std::wstring CrashDumpPath(const std::wstring& dumpFolder) {
  return JoinPath(dumpFolder, L"core_errfile.dmp");
}
std::wstring CrashArchivePath(const std::wstring& dumpFolder) {
  return JoinPath(dumpFolder, L"core_errfile.zip");
}

CrashHandler& CrashHandler::Instance() {
  // Never destroyed: a fault while the static objects go at the program's end still reaches
  // the filter, which reads this object.
  static CrashHandler* instance = new CrashHandler();
  return *instance;
}

std::wstring CrashHandler::GetExePath() { return platform::GetProgramPath(); }

std::wstring CrashHandler::GetExeFileName() {
  const std::wstring path = GetExePath();
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
  return path.substr(path.rfind(L'/') + 1);
}

std::wstring CrashHandler::GetExeFolder() { return FolderOf(GetExePath()); }

// Takes the first IPv4 address outside 127.x.x.x in the system's list order, else the first
// loopback one; the result is empty when neither exists.
std::wstring CrashHandler::GetLocalIp() {
  // The interfaces, not a name lookup: resolving our own host name may wait on a DNS server.
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string first;
  std::string loopback;
  for (const ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)) == nullptr) continue;
    std::string& slot = (ntohl(in->sin_addr.s_addr) >> 24) == 127 ? loopback : first;
    if (slot.empty()) slot = text;
  }
  ::freeifaddrs(list);
  return platform::Utf8ToWideString(first.empty() ? loopback : first);
}

std::wstring CrashHandler::GetOSDescription() {
  utsname name{};
  if (::uname(&name) != 0) return L"操作系统获取失败";
  std::wstring os = GetOSName();
  if (os.empty()) os = L"未知操作系统";
  int major = 0;
  int minor = 0;
  int build = 0;
  int used = 0;
  // %n stores how many characters were consumed: "5.15.0-91-generic" gives 5, 15, 0 and used = 6,
  // which leaves "-91-generic" as the rest. If the three numbers do not all match, used stays 0.
  std::sscanf(name.release, "%d.%d.%d%n", &major, &minor, &build, &used);
  // What follows the numbers stands where the Windows build put its service-pack text.
  const std::wstring rest = platform::Utf8ToWideString(name.release + used);
  wchar_t numbers[64];
  std::swprintf(numbers, 64, L"(%d.%d.%d %ls)", major, minor, build, rest.c_str());
  return os + numbers + L"\r\n";
}

// The specific types must be tested before the bare "--type", which they contain too;
// "--type=utility" falls through to kOtherSubProcess.
int CrashHandler::ProcessKindFromCommandLine(const std::wstring& commandLine) {
  if (commandLine.find(L"--type=gpu") != std::wstring::npos) return kGpu;
  if (commandLine.find(L"--type=renderer") != std::wstring::npos) return kRenderer;
  if (commandLine.find(L"--type=plugin") != std::wstring::npos) return kPlugin;
  if (commandLine.find(L"--type") != std::wstring::npos) return kOtherSubProcess;
  return kMain;
}

CrashEnvironment CrashHandler::DefaultEnvironment() {
  CrashEnvironment env;
  env.dumpFolder = GetDumpDir();
  env.programPath = GetExePath();
  env.appVersion = QV_PROGRAM_VERSION;
  env.deviceId = ReadDeviceId();
  env.osDescription = GetOSDescription();
  env.localIp = GetLocalIp();
  env.brandKey = QV_BRAND_KEY;
  return env;
}

void CrashHandler::Install(const std::wstring& commandLine, const std::wstring& extraText) {
  Install(commandLine, extraText, DefaultEnvironment());
}

void CrashHandler::Install(const std::wstring& commandLine, const std::wstring& extraText,
                           const CrashEnvironment& environment) {
  _extraText = extraText;
  // Only a process started while the main instance holds its mutex can be a sub-process.
  _processKind = platform::NamedMutex::Exists(environment.brandKey + L"AudioClient")
                     ? ProcessKindFromCommandLine(commandLine)
                     : kMain;

  auto* prepared = new PreparedCrash();
  // With an empty dump folder the paths below are bare names relative to the working directory;
  // this flag keeps Filter and DeleteOldCrashFiles from using them.
  prepared->report = !environment.dumpFolder.empty();
  prepared->reportPath = Narrow(CrashReportPath(environment.dumpFolder));
  prepared->dumpPath = Narrow(CrashDumpPath(environment.dumpFolder));
  prepared->archivePath = Narrow(CrashArchivePath(environment.dumpFolder));
  const std::wstring& program = environment.programPath;
  prepared->headerBytes = BuildCrashReportHeader({program.substr(program.rfind(L'/') + 1),
                                                  environment.appVersion, environment.deviceId,
                                                  environment.osDescription, environment.localIp});
  prepared->reporterPath = Narrow(JoinPath(FolderOf(program), L"Bravek"));
  // The first entry is argv[0]; the arguments proper are report, dump, program, version, "0" for
  // kMain, and the extra text.
  prepared->reporterArgs = {
      prepared->reporterPath,         prepared->reportPath,  prepared->dumpPath, Narrow(program),
      Narrow(environment.appVersion), std::to_string(kMain), Narrow(extraText)};
  for (auto& arg : prepared->reporterArgs) prepared->reporterArgv.push_back(arg.data());
  prepared->reporterArgv.push_back(nullptr);
  for (std::size_t i = 1; i < prepared->reporterArgs.size(); ++i) {
    prepared->debugLine += (i > 1 ? " \"" : "\"") + prepared->reporterArgs[i] + "\"";
  }
  prepared->debugLine += "\n";
  // An earlier record stays allocated: a crash on another thread may be reading it.
  g_prepared.store(prepared);

  // Must come last: a signal can arrive as soon as the handlers are in, and Filter needs the
  // process kind and the record by then.
  platform::InstallCrashSignalHandlers(&CrashHandler::Filter);
}

void CrashHandler::PrepareDisplayGoneEntries(const std::wstring& logFile) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto* entries = new DisplayGoneEntries(local.tm_gmtoff);
  // O_APPEND puts the entries after whatever has been logged since, although this descriptor was
  // opened long before the fault.
  entries->fd = ::open(Narrow(logFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int thread = static_cast<int>(::gettid());
  entries->tail.Add(
      2, thread, L"CrashHandler.cpp", __LINE__,
      L"the connection to the display broke while a library used it: the client ends at once");
  entries->tail.Add(4, thread, kExitBannerSource, __LINE__, kExitBanner);
  // An earlier set stays allocated: a crash on another thread may be writing it.
  g_displayGoneEntries.store(entries);
}

// Filter calls this too, so it uses only unlink and strings built in advance. An archive left from
// an earlier crash would not match the new files.
void CrashHandler::DeleteOldCrashFiles() const {
  const PreparedCrash* prepared = g_prepared.load();
  if (prepared == nullptr || !prepared->report) return;
  ::unlink(prepared->reportPath.c_str());
  ::unlink(prepared->dumpPath.c_str());
  ::unlink(prepared->archivePath.c_str());
}

// A report file that cannot be opened does not prevent the dump, but without a dump file the
// reporter is not started.
void CrashHandler::Filter(const platform::CrashSignalInfo& info) {
  CrashHandler& self = Instance();
  if (self._processKind != kMain) return;
  // Tested before _disabled, so a display lost during shutdown still ends with its own exit code.
  // _exit skips exit handlers and static destructors, which could wait on locks held at the moment
  // of the fault.
  if (platform::DisplayGone()) {
    static const char kGone[] = "the display went away while the program started or ran\n";
    platform::WriteAll(STDERR_FILENO, kGone, sizeof kGone - 1);
    WriteDisplayGoneEntries();
    ::_exit(kExitDisplayGone);
  }
  if (self._disabled.load()) return;
  const PreparedCrash* prepared = g_prepared.load();
  if (prepared == nullptr || !prepared->report) return;
  self.DeleteOldCrashFiles();

  // O_NOFOLLOW makes the open fail if a symbolic link stands at this path, and mode 0600 keeps the
  // contents to the user.
  const int report = ::open(prepared->reportPath.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (report >= 0) {
    const CrashExceptionRecord record = ExceptionRecordFromSignal(info);
    WriteCrashReport(report, prepared->headerBytes, &record, 1);
    ::close(report);
  }
  const int dump = ::open(prepared->dumpPath.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (dump < 0) return;
  platform::WriteCrashDump(dump, info);
  ::close(dump);

  if (::access(prepared->reporterPath.c_str(), F_OK) != 0) return;
  platform::WriteAll(STDERR_FILENO, prepared->debugLine.data(), prepared->debugLine.size());
  platform::SpawnFromSignalHandler(prepared->reporterPath.c_str(), prepared->reporterArgv.data(),
                                   environ);
}
