#include "app/CrashHandler.h"

#include "BuildConfig.h"
#include "app/AppEntry.h"
#include "app/CrashReport.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/LogEntryFormatter.h"
#include "base/SystemInfo.h"
#include "platform/BrokenDisplay.h"
#include "platform/DumpWriter.h"
#include "platform/NamedMutex.h"
#include "platform/ProgramPath.h"
#include "platform/SignalSafeSpawn.h"
#include "platform/Unicode.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>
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
  std::vector<char*> reporterArgv;
  std::string debugLine;
};

std::atomic<const PreparedCrash*> g_prepared{nullptr};

// The log's last entries after the display went away, in the log file's own encoding; only the
// time of each is filled in by the filter.
struct DisplayGoneEntries {
  int fd = -1;
  std::vector<char> bytes;
  std::vector<std::size_t> stamps;  // byte offsets of each entry's "YYYY-MM-DD hh:mm:ss"
  long utcOffset = 0;               // local time's, in seconds, when they were made
};

std::atomic<DisplayGoneEntries*> g_displayGoneEntries{nullptr};

char16_t* PutDigits(char16_t* out, long value, int count) {
  for (int i = count - 1; i >= 0; --i, value /= 10) {
    out[i] = static_cast<char16_t>(u'0' + value % 10);
  }
  return out + count;
}

// "YYYY-MM-DD hh:mm:ss" of the local time `seconds` since the epoch (with its offset), by
// arithmetic alone: localtime is not async-signal-safe.
void PutLocalStamp(char16_t* out, long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days since 1970-01-01 to the civil date (the proleptic Gregorian calendar).
  const long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long dayOfEra = z - era * 146097;
  const long long yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const long long monthIndex = (5 * dayOfYear + 2) / 153;
  const long day = static_cast<long>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const long month = static_cast<long>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  const long year = static_cast<long>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  out = PutDigits(out, year, 4);
  *out++ = u'-';
  out = PutDigits(out, month, 2);
  *out++ = u'-';
  out = PutDigits(out, day, 2);
  *out++ = u' ';
  out = PutDigits(out, static_cast<long>(rest / 3600), 2);
  *out++ = u':';
  out = PutDigits(out, static_cast<long>(rest / 60 % 60), 2);
  *out++ = u':';
  PutDigits(out, static_cast<long>(rest % 60), 2);
}

void WriteDisplayGoneEntries() {
  DisplayGoneEntries* entries = g_displayGoneEntries.load();
  if (entries == nullptr || entries->fd < 0) return;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  for (const std::size_t at : entries->stamps) {
    char16_t stamp[19];
    PutLocalStamp(stamp, static_cast<long long>(now.tv_sec) + entries->utcOffset);
    std::memcpy(entries->bytes.data() + at, stamp, sizeof stamp);
  }
  // As the log's writer does: a new file starts with the byte-order mark, one that a write cut
  // short left at an odd size is evened out first.
  struct stat info {};
  if (::fstat(entries->fd, &info) == 0 && info.st_size == 0) {
    platform::WriteAllSignalSafe(entries->fd, "\xFF\xFE", 2);
  } else if (info.st_size % 2 != 0) {
    platform::WriteAllSignalSafe(entries->fd, "", 1);
  }
  platform::WriteAllSignalSafe(entries->fd, entries->bytes.data(), entries->bytes.size());
}

std::string Narrow(const std::wstring& text) { return platform::WideToUtf8String(text); }

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty() || folder.back() == L'/') return folder + name;
  return folder + L"/" + name;
}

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
  return path.substr(path.rfind(L'/') + 1);
}

std::wstring CrashHandler::GetExeFolder() { return FolderOf(GetExePath()); }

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
  std::sscanf(name.release, "%d.%d.%d%n", &major, &minor, &build, &used);
  // What follows the numbers stands where the Windows build put its service-pack text.
  const std::wstring rest = platform::Utf8ToWideString(name.release + used);
  wchar_t numbers[64];
  std::swprintf(numbers, 64, L"(%d.%d.%d %ls)", major, minor, build, rest.c_str());
  return os + numbers + L"\r\n";
}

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
  prepared->report = !environment.dumpFolder.empty();
  prepared->reportPath = Narrow(CrashReportPath(environment.dumpFolder));
  prepared->dumpPath = Narrow(CrashDumpPath(environment.dumpFolder));
  prepared->archivePath = Narrow(CrashArchivePath(environment.dumpFolder));
  const std::wstring& program = environment.programPath;
  prepared->headerBytes = BuildCrashReportHeader({program.substr(program.rfind(L'/') + 1),
                                                  environment.appVersion, environment.deviceId,
                                                  environment.osDescription, environment.localIp});
  prepared->reporterPath = Narrow(JoinPath(FolderOf(program), L"Bravek"));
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

  platform::InstallCrashSignalHandlers(&CrashHandler::Filter);
}

void CrashHandler::PrepareDisplayGoneEntries(const std::wstring& logFile) {
  auto* entries = new DisplayGoneEntries();
  entries->fd = ::open(Narrow(logFile).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  entries->utcOffset = local.tm_gmtoff;
  LogEntryFormatter out;
  LogRecord record;
  record.threadId = static_cast<int>(::gettid());
  const auto add = [&](int level, std::wstring_view source, int line, std::wstring_view text) {
    entries->stamps.push_back(out.byteCount());
    record.level = level;
    record.line = line;
    out.Append(record, source, text);
  };
  add(2, L"CrashHandler.cpp", __LINE__,
      L"the connection to the display broke while a library used it: the client ends at once");
  add(4, kExitBannerSource, __LINE__, kExitBanner);
  entries->bytes.assign(out.data(), out.data() + out.byteCount());
  // An earlier set stays allocated: a crash on another thread may be writing it.
  g_displayGoneEntries.store(entries);
}

void CrashHandler::DeleteOldCrashFiles() const {
  const PreparedCrash* prepared = g_prepared.load();
  if (prepared == nullptr || !prepared->report) return;
  ::unlink(prepared->reportPath.c_str());
  ::unlink(prepared->dumpPath.c_str());
  ::unlink(prepared->archivePath.c_str());
}

void CrashHandler::Filter(const platform::CrashSignalInfo& info) {
  CrashHandler& self = Instance();
  if (self._processKind != kMain) return;
  if (platform::DisplayGone()) {
    static const char kGone[] = "the display went away while the program started or ran\n";
    platform::WriteAllSignalSafe(STDERR_FILENO, kGone, sizeof kGone - 1);
    WriteDisplayGoneEntries();
    ::_exit(kExitDisplayGone);
  }
  if (self._disabled.load()) return;
  const PreparedCrash* prepared = g_prepared.load();
  if (prepared == nullptr || !prepared->report) return;
  self.DeleteOldCrashFiles();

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
  platform::WriteAllSignalSafe(STDERR_FILENO, prepared->debugLine.data(),
                               prepared->debugLine.size());
  platform::SpawnFromSignalHandler(prepared->reporterPath.c_str(), prepared->reporterArgv.data(),
                                   environ);
}
