#include "app/CrashHandler.h"

#include "platform/NamedMutex.h"
#include "platform/Unicode.h"
#include "reporter/ReporterTestSupport.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "YYYY-MM-DD hh:mm:ss", local, as the log prints it.
std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A program folder with a copy of the crashing program and, when asked, a fake reporter that
// writes its arguments, each ended by a zero byte, to descriptor 0. A crashed program's
// children get no descriptor but the standard streams, so the test's pipe stands in place of
// the standard input, which nothing else writes to.
class CrashFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvcrash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    _root = pattern;
    fs::create_directories(_root / "program");
    fs::create_directories(_root / "Dump");
    fs::create_directories(_root / "run");
    ::chmod((_root / "run").c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", (_root / "run").c_str(), 1);
    _program = _root / "program" / "crash_child";
    fs::copy_file(CRASH_CHILD_PATH, _program);
    _dump = _root / "Dump";
  }
  void TearDown() override { fs::remove_all(_root); }

  void AddFakeReporter() {
    const fs::path reporter = _root / "program" / "Bravek";
    std::ofstream(reporter) << "#!/bin/sh\nprintf '%s\\0' \"$@\" >&0\n";
    fs::permissions(reporter, fs::perms::owner_all);
  }

  struct Outcome {
    int status = 0;
    std::vector<std::string> reporterArgs;
    bool reporterRan = false;
  };

  Outcome Run(const std::string& mode, const std::vector<std::string>& extra = {}) {
    // Both ends above 3 and closed on exec: the child's set-up moves the write end onto 0 and
    // must not close it by closing one of the pipe's own numbers.
    int pipeFds[2];
    EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    for (int& fd : pipeFds) {
      const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
      ::close(fd);
      fd = high;
    }
    std::vector<std::string> args = {_program.string(), mode, Dump().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(pipeFds[1], 0);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    // End of file once the child and any reporter it started are gone.
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;) bytes.append(buffer, n);
    ::close(pipeFds[0]);
    Outcome outcome;
    ::waitpid(pid, &outcome.status, 0);
    outcome.reporterRan = !bytes.empty();
    std::size_t start = 0;
    for (std::size_t zero; (zero = bytes.find('\0', start)) != std::string::npos;
         start = zero + 1) {
      outcome.reporterArgs.push_back(bytes.substr(start, zero - start));
    }
    return outcome;
  }

  fs::path Dump() const { return _dump; }
  fs::path ReportPath() const { return Dump() / "core_errfile.dat"; }
  fs::path DumpPath() const { return Dump() / "core_errfile.dmp"; }
  std::wstring Report() const { return platform::Utf16LeBytesToWide(ReadFile(ReportPath())); }

  fs::path _root;
  fs::path _program;
  fs::path _dump;
};

TEST_F(CrashFixture, FaultWritesReportAndDumpAndStartsTheReporter) {
  AddFakeReporter();
  std::ofstream(Dump() / "core_errfile.zip") << "old archive";
  const Outcome outcome = Run("segv");
  ASSERT_TRUE(WIFSIGNALED(outcome.status));
  EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV);

  const std::wstring report = Report();
  EXPECT_EQ(report.rfind(L"ExceptionReport:\r\n\r\nAppName:crash_child\r\nAppVersion:1.2.3.4\r\n"
                         L"pcid:dev-id\r\nSystemOSMainInfo:TestOS(1.2.3 x)\r\n\r\n"
                         L"LocalIP:10.0.0.1\r\n",
                         0),
            0u);
  EXPECT_NE(report.find(L"ExceptionCode:EXCEPTION_ACCESS_VIOLATION\r\n"
                        L"ExceptionFlags:EXCEPTION_CONTINUABLE\r\nExceptionAddress:0x"),
            std::wstring::npos);
  EXPECT_NE(report.find(L"ExceptionInformation[0]:1\r\nExceptionInformation[1]:16\r\n"),
            std::wstring::npos);

  const std::string dump = ReadFile(DumpPath());
  EXPECT_EQ(dump.rfind("QVDUMP 1\npid ", 0), 0u);
  for (const char* section :
       {"\nsignal 11 SIGSEGV code ", "\naddress 0x10\n", "\nregisters\nrip 0x", "\nbacktrace ",
        "\nmaps\n", "crash_child\n", "\nend\n"}) {
    EXPECT_NE(dump.find(section), std::string::npos) << section;
  }
  EXPECT_FALSE(fs::exists(Dump() / "core_errfile.zip"));
  const std::vector<std::string> expectedArgs = {
      ReportPath().string(), DumpPath().string(), _program.string(), "1.2.3.4", "0", ""};
  EXPECT_EQ(outcome.reporterArgs, expectedArgs);
}

TEST_F(CrashFixture, EachFailureKindIsReported) {
  AddFakeReporter();
  struct Case {
    const char* mode;
    int signal;
    const wchar_t* code;
  } cases[] = {
      {"abort", SIGABRT,
       L"ExceptionCode:EXCEPTION_UNDEFINED\r\nExceptionFlags:EXCEPTION_NONCONTINUABLE"},
      {"stack", SIGSEGV, L"ExceptionCode:EXCEPTION_STACK_OVERFLOW"},
      {"thread", SIGSEGV, L"ExceptionCode:EXCEPTION_ACCESS_VIOLATION"},
      {"relock", SIGSEGV, L"ExceptionCode:EXCEPTION_ACCESS_VIOLATION"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.mode);
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << c.mode;
    EXPECT_EQ(WTERMSIG(outcome.status), c.signal) << c.mode;
    EXPECT_NE(Report().find(c.code), std::wstring::npos) << c.mode;
    EXPECT_TRUE(fs::exists(DumpPath())) << c.mode;
    EXPECT_TRUE(outcome.reporterRan) << c.mode;
  }
}

TEST_F(CrashFixture, SubProcessesAndShutdownReportNothing) {
  AddFakeReporter();
  platform::NamedMutex mainInstance;
  ASSERT_EQ(mainInstance.Create(L"qvdxAudioClient"), platform::NamedMutex::Status::kCreated);
  struct Case {
    const char* name;
    const char* mode;
    std::vector<std::string> extra;
  } cases[] = {{"renderer", "segv", {"--type=renderer"}},
               {"gpu", "segv", {"--type=gpu-process"}},
               {"disabled", "disabled", {}}};
  for (const Case& c : cases) {
    std::ofstream(Dump() / "core_errfile.zip") << "old";
    const Outcome outcome = Run(c.mode, c.extra);
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << c.name;
    EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV) << c.name;
    EXPECT_FALSE(fs::exists(ReportPath())) << c.name;
    EXPECT_FALSE(fs::exists(DumpPath())) << c.name;
    EXPECT_TRUE(fs::exists(Dump() / "core_errfile.zip")) << c.name;
    EXPECT_FALSE(outcome.reporterRan) << c.name;
  }
}

TEST_F(CrashFixture, AFaultAfterTheDisplayEndedTheConnectionEndsAsTheDisplayGoingAway) {
  AddFakeReporter();
  struct Case {
    const char* mode;
    bool displayGone;
  } cases[] = {{"display-gone", true}, {"display-standing", false}};
  for (const Case& c : cases) {
    fs::remove_all(Dump());
    fs::create_directories(Dump());
    fs::remove_all(_root / "display");
    fs::create_directories(_root / "display");
    const std::string before = LocalStamp();
    const Outcome outcome = Run(c.mode, {(_root / "display").string()});
    const std::string after = LocalStamp();
    if (c.displayGone) {
      // The display's documented exit code (see the README), not a crash.
      ASSERT_TRUE(WIFEXITED(outcome.status)) << c.mode;
      EXPECT_EQ(WEXITSTATUS(outcome.status), 3) << c.mode;
    } else {
      ASSERT_TRUE(WIFSIGNALED(outcome.status)) << c.mode;
      EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV) << c.mode;
    }
    EXPECT_EQ(fs::exists(ReportPath()), !c.displayGone) << c.mode;
    EXPECT_EQ(fs::exists(DumpPath()), !c.displayGone) << c.mode;
    EXPECT_EQ(outcome.reporterRan, !c.displayGone) << c.mode;
    // The log's last entries, in the log's own encoding: the display's end and the banner.
    const std::string log = platform::WideToUtf8String(
        platform::Utf16LeBytesToWide(ReadFile(_root / "display" / "QvAudio.log")));
    EXPECT_EQ(log.find("\xEF\xBB\xBF"), c.displayGone ? 0U : std::string::npos) << c.mode;
    EXPECT_EQ(log.find("the connection to the display broke") != std::string::npos, c.displayGone)
        << log;
    EXPECT_EQ(log.find("QvAudio退出成功") != std::string::npos, c.displayGone) << log;
    // Each entry carries the local time of the fault, as the log's writer prints it.
    for (std::size_t at = log.find("\xEF\xBB\xBF"); at != std::string::npos;
         at = log.find("\r\n", at)) {
      at += at == 0 ? 3 : 2;
      if (at >= log.size()) break;
      const std::string stamp = log.substr(at, before.size());
      EXPECT_TRUE(before <= stamp && stamp <= after) << before << " " << stamp << " " << after;
    }
  }
}

// A library that ends the program on a worker thread while the window paints: the stop runs on
// the window thread, the program ends with the code of a library's exit, and it is no crash.
TEST_F(CrashFixture, ExitOnAWorkerThreadWhileTheWindowPaintsEndsWithTheLibrarysCode) {
  AddFakeReporter();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const Outcome outcome = Run("exit-on-worker");
  ASSERT_TRUE(WIFEXITED(outcome.status)) << "signal " << WTERMSIG(outcome.status);
  EXPECT_EQ(WEXITSTATUS(outcome.status), 4);
  EXPECT_FALSE(fs::exists(ReportPath()));
  EXPECT_FALSE(fs::exists(DumpPath()));
  EXPECT_FALSE(outcome.reporterRan);
}

TEST_F(CrashFixture, SubProcessSwitchWithoutAMainInstanceStillReports) {
  AddFakeReporter();
  const Outcome outcome = Run("segv", {"--type=renderer"});
  EXPECT_TRUE(fs::exists(ReportPath()));
  EXPECT_TRUE(outcome.reporterRan);
}

TEST_F(CrashFixture, MissingReporterLeavesTheFilesForLater) {
  const Outcome outcome = Run("segv");
  ASSERT_TRUE(WIFSIGNALED(outcome.status));
  EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV);
  EXPECT_TRUE(fs::exists(ReportPath()));
  EXPECT_TRUE(fs::exists(DumpPath()));
  EXPECT_FALSE(outcome.reporterRan);
}

// A folder squatting on a crash file's name makes that one file impossible to create.
TEST_F(CrashFixture, OneCrashFileThatCannotBeMadeLeavesTheOtherStepsToTheirRules) {
  AddFakeReporter();
  struct Case {
    const char* blocked;
    bool reportWritten;
    bool dumpWritten;
    bool reporterRan;
  } cases[] = {{"core_errfile.dat", false, true, true}, {"core_errfile.dmp", true, false, false}};
  for (const Case& c : cases) {
    fs::remove_all(Dump());
    fs::create_directories(Dump() / c.blocked);
    const Outcome outcome = Run("segv");
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << c.blocked;
    EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV) << c.blocked;
    EXPECT_EQ(fs::is_regular_file(ReportPath()), c.reportWritten) << c.blocked;
    EXPECT_EQ(fs::is_regular_file(DumpPath()), c.dumpWritten) << c.blocked;
    EXPECT_EQ(outcome.reporterRan, c.reporterRan) << c.blocked;
  }
}

TEST_F(CrashFixture, UnwritableDumpFolderStillEndsTheProcess) {
  AddFakeReporter();
  fs::remove_all(Dump());
  const Outcome outcome = Run("segv");
  ASSERT_TRUE(WIFSIGNALED(outcome.status));
  EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV);
  EXPECT_FALSE(outcome.reporterRan);
}

// The installed layout: the client "Vuzad" with the reporter and the skin package beside it,
// the per-user folder with its Dump folder, today's log and "api_domain" set to the fake
// service. The reporter is the real program with a user who clicks OK.
TEST_F(CrashFixture, TheReporterSendsTheCrashAndStartsTheClientAgain) {
  standin::MakerWebService service;
  ASSERT_TRUE(service.Start());
  const fs::path user = _root / "data" / "qvdxVuzad";
  fs::create_directories(user / "Config");
  fs::create_directories(user / "Dump");
  fs::create_directories(user / "Log");
  std::ofstream(user / "Config" / "QvAudioUrl.ini")
      << "[Param]\r\napi_domain=" << service.Root() << "\r\n";
  const time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  char logName[64];
  std::strftime(logName, sizeof logName, "QvAudio%Y-%m-%d.log", &local);
  std::ofstream(user / "Log" / logName) << "what the client logged today";
  std::ofstream(user / "Dump" / "core_errfile.zip") << "an older crash's archive";

  _program = _root / "program" / "Vuzad";
  fs::rename(_root / "program" / "crash_child", _program);
  fs::copy_file(BRAVEK_DRIVER_PATH, _root / "program" / "Bravek");
  fs::copy_file(QV_RESOURCE_ZIP, _root / "program" / "Resource");
  _dump = user / "Dump";
  testing_support::ScopedEnv data("XDG_DATA_HOME", (_root / "data").string());
  testing_support::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  testing_support::ScopedEnv clicker("BRAVEK_DRIVE", "btn_ok");

  const Outcome outcome = Run("segv");
  ASSERT_TRUE(WIFSIGNALED(outcome.status));
  EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV);
  // Read until the client started again had ended too: it says so on the shared descriptor.
  EXPECT_EQ(outcome.reporterArgs, std::vector<std::string>{"restarted"});

  const auto uploads = service.Calls(standin::kCrashFilePath);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(standin::ValueOf(standin::QueryOf(uploads[0].request), "version"), "1.2.3.4");
  const standin::MultipartPart* file = uploads[0].Part("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->fileName.rfind("qvdxerrfile_mainapp_", 0), 0u) << file->fileName;
  const reporter_test::ZipEntries entries = reporter_test::ReadZipEntries(file->data);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].first, "core_errfile.dat");
  EXPECT_EQ(platform::Utf16LeBytesToWide(entries[0].second)
                .rfind(L"ExceptionReport:\r\n\r\nAppName:Vuzad\r\nAppVersion:1.2.3.4\r\n", 0),
            0u);
  EXPECT_EQ(entries[1].first, "core_errfile.dmp");
  EXPECT_EQ(entries[1].second.rfind("QVDUMP 1\npid ", 0), 0u);
  EXPECT_NE(entries[1].second.find("\nsignal 11 SIGSEGV code "), std::string::npos);
  EXPECT_EQ(entries[2], (std::pair<std::string, std::string>(std::string("log/") + logName,
                                                             "what the client logged today")));
  // Sent: nothing is left for a later run to send twice.
  EXPECT_FALSE(fs::exists(ReportPath()));
  EXPECT_FALSE(fs::exists(DumpPath()));
  EXPECT_FALSE(fs::exists(Dump() / "core_errfile.zip"));
  EXPECT_TRUE(service.WaitForCalls("action/collect", 1, std::chrono::seconds(5)));
  EXPECT_EQ(service.Calls("action/collect")[0].Field("event"), "crash");
}

}  // namespace
