// The reporter program itself, started as a process the way the crash handler starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "reporter/ReporterProcess.h"
#include "reporter/ReporterTestSupport.h"
#include "service/MakerWebService.h"

namespace {

namespace fs = std::filesystem;
using reporter_test::ReporterMachine;

const std::string kReport = "ExceptionReport:\r\n";
const std::string kDump = "QVDUMP 1\nend\n";
// No display at all: a window cannot be shown.
const std::map<std::string, std::string> kHeadless = {
    {"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};

// Turns a wait status into one number to compare. A normal exit gives its code, 0 to 255; any
// other end gives a value of -1000 or less, such as -1009 for a process killed by signal 9, so it
// cannot pass for an exit code.
int ExitCode(const ReporterMachine::Outcome& outcome) {
  return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : -1000 - outcome.status;
}

std::string DownDomain() {
  return "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort()) + "/";
}

// Each test has a fake service of its own. When it cannot start, the fatal assertion in SetUp
// keeps the test body from running.
class BravekProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service.Start()); }
  // Gives the crash-file posts of the whole test so far, so a test with several runs compares with
  // a running total.
  std::vector<standin::ServiceCall> Uploads() const {
    return service.Calls(standin::kCrashFilePath);
  }
  standin::MakerWebService service;
};

TEST_F(BravekProgramTest, SilentModeSendsAtOnceWithoutWindowStatisticsOrRestart) {
  ReporterMachine machine(service.Root());
  machine.InstallReporter(BRAVEK_PATH, false);
  machine.InstallClient();
  machine.WriteCrashFiles(kReport, kDump);
  // Mode "1" asks for no window. The last argument carries a token, which must not turn up in the
  // reporter's log, as checked at the end.
  const ReporterMachine::Outcome outcome = machine.Run("1", kHeadless, "token=SECRET-TOKEN-42");
  EXPECT_EQ(ExitCode(outcome), 0);

  const auto uploads = Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  const standin::MultipartPart* file = uploads[0].Part("file");
  ASSERT_NE(file, nullptr);
  // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
  EXPECT_EQ(file->fileName.rfind("qvdxerrfile_subapp_", 0), 0u) << file->fileName;
  const reporter_test::ZipEntries expected = {{"core_errfile.dat", kReport},
                                              {"core_errfile.dmp", kDump}};
  EXPECT_EQ(reporter_test::ReadZipEntries(file->data), expected);
  EXPECT_FALSE(fs::exists(machine.ReportPath()));
  EXPECT_FALSE(fs::exists(machine.DumpPath()));
  EXPECT_FALSE(fs::exists(machine.Dump() / "core_errfile.zip"));
  EXPECT_FALSE(outcome.Restarted());
  // Calls to this address are the usage statistics; window mode makes them, silent mode must not.
  EXPECT_TRUE(service.Calls("action/collect").empty());

  const std::wstring log = machine.ReporterLog();
  EXPECT_NE(log.find(L"silent mode"), std::wstring::npos);
  EXPECT_EQ(log.find(L"SECRET-TOKEN-42"), std::wstring::npos);
}

TEST_F(BravekProgramTest, AFailingServiceNeverLosesTheReportAndTheProgramEnds) {
  struct Case {
    const char* name;
    bool down;
    standin::Reply reply;
  } cases[] = {{"down", true, {}},
               {"server error", false, standin::Reply::Status(500)},
               {"closed", false, standin::Reply::Close()}};
  for (const Case& c : cases) {
    service.Answer(standin::kCrashFilePath, c.reply);
    // In the "down" case the program is sent to another address, so the reply set on the fake
    // service plays no part.
    ReporterMachine machine(c.down ? DownDomain() : service.Root());
    machine.InstallReporter(BRAVEK_PATH, false);
    machine.WriteCrashFiles(kReport, kDump);
    // A failed upload is no failure of the program: it still exits with 0, and the failure shows
    // only in the log.
    EXPECT_EQ(ExitCode(machine.Run("1", kHeadless)), 0) << c.name;
    EXPECT_TRUE(machine.CrashFilesKept(kReport, kDump)) << c.name;
    EXPECT_NE(machine.ReporterLog().find(L"upload failed"), std::wstring::npos) << c.name;
  }
}

TEST_F(BravekProgramTest, BadArgumentsAndCrashFiles) {
  ReporterMachine machine(service.Root());
  machine.InstallReporter(BRAVEK_PATH, false);
  const fs::path outside = machine.Root() / "not-a-crash-file.txt";
  testing_support::WriteBytes(outside, "the user's own file");

  // Paths outside the Dump folder: the real crash files go instead, the named file stays.
  machine.WriteCrashFiles(kReport, kDump);
  // The mode "7 garbage" starts with the integer 7, which is not zero, so no window is needed on a
  // machine without a display. The seventh argument is one more than the program takes.
  EXPECT_EQ(ExitCode(machine.RunWith(
                {outside.string(), outside.string(), "/bin/sh", "v", "7 garbage", "", "surplus"},
                kHeadless)),
            0);
  EXPECT_EQ(testing_support::ReadBytes(outside), "the user's own file");
  ASSERT_EQ(Uploads().size(), 1u);
  EXPECT_EQ(reporter_test::ReadZipEntries(Uploads()[0].Part("file")->data).size(), 2u);
  EXPECT_FALSE(fs::exists(machine.ReportPath()));

  // Empty crash files are sent as they are; missing ones leave nothing to send.
  machine.WriteCrashFiles("", "");
  EXPECT_EQ(ExitCode(machine.Run("1", kHeadless)), 0);
  ASSERT_EQ(Uploads().size(), 2u);
  EXPECT_EQ(reporter_test::ReadZipEntries(Uploads()[1].Part("file")->data).size(), 2u);
  // The run before has sent and removed the crash files, so this one finds none and the count
  // stays at 2.
  EXPECT_EQ(ExitCode(machine.Run("1", kHeadless)), 0);
  EXPECT_EQ(Uploads().size(), 2u);

  // An archive that cannot be written: nothing sent, nothing lost.
  machine.WriteCrashFiles(kReport, kDump);
  // A folder with something in it stands where the archive belongs; it can be neither opened as a
  // file nor removed by a plain delete.
  fs::create_directories(machine.Dump() / "core_errfile.zip" / "squatter");
  EXPECT_EQ(ExitCode(machine.Run("1", kHeadless)), 0);
  EXPECT_EQ(Uploads().size(), 2u);
  EXPECT_TRUE(machine.CrashFilesKept(kReport, kDump));
}

TEST_F(BravekProgramTest, WindowModeWithoutDisplayOrSkinKeepsTheReportAndEnds) {
  ReporterMachine machine(service.Root());
  machine.InstallReporter(BRAVEK_PATH, false);
  machine.WriteCrashFiles(kReport, kDump);
  // Three ways to end up without a window: mode "0" with no display, no arguments at all, which
  // also means window mode, and a working offscreen platform for a reporter installed without what
  // its window needs. Each must end normally and leave the crash files for later.
  EXPECT_EQ(ExitCode(machine.Run("0", kHeadless)), 0);
  EXPECT_EQ(ExitCode(machine.RunWith({}, kHeadless)), 0);
  EXPECT_EQ(ExitCode(machine.Run("0", {{"QT_QPA_PLATFORM", "offscreen"}})), 0);
  EXPECT_TRUE(Uploads().empty());
  EXPECT_TRUE(machine.CrashFilesKept(kReport, kDump));
}

TEST_F(BravekProgramTest, WindowButtonsSendAndOnlyOkRestarts) {
  struct Case {
    const char* action;
    bool sent;
    bool restarted;
  } cases[] = {{"btn_ok", true, true}, {"btn_close", true, false}, {"close", false, false}};
  std::size_t uploads = 0;
  for (const Case& c : cases) {
    ReporterMachine machine(service.Root());
    machine.InstallReporter(BRAVEK_DRIVER_PATH, true);
    machine.InstallClient();
    machine.WriteCrashFiles(kReport, kDump);
    const ReporterMachine::Outcome outcome =
        machine.Run("0", {{"QT_QPA_PLATFORM", "offscreen"}, {"BRAVEK_DRIVE", c.action}});
    // 4: the window had no icon of the program's own.
    EXPECT_EQ(ExitCode(outcome), 0) << c.action;
    // The service lives longer than the machines of this loop, so the expected count adds up: 1
    // after btn_ok, 2 after btn_close and still 2 after close.
    uploads += c.sent ? 1 : 0;
    ASSERT_EQ(Uploads().size(), uploads) << c.action;
    if (c.sent) {
      EXPECT_EQ(Uploads().back().Part("file")->fileName.rfind("qvdxerrfile_mainapp_", 0), 0u);
    }
    // The report goes only when it was sent; closing the window from the system leaves it in
    // place.
    EXPECT_EQ(fs::exists(machine.ReportPath()), !c.sent) << c.action;
    EXPECT_EQ(outcome.Restarted(), c.restarted) << c.action;
  }
  // Three runs, three calls: the run whose window was closed without sending is counted as well.
  EXPECT_TRUE(service.WaitForCalls("action/collect", 3, std::chrono::seconds(5)));
  for (const auto& call : service.Calls("action/collect")) EXPECT_EQ(call.Field("event"), "crash");
}

TEST_F(BravekProgramTest, ArgumentsThatLookLikeToolkitOptionsAreOnlyText) {
  ReporterMachine machine(service.Root());
  machine.InstallReporter(BRAVEK_DRIVER_PATH, true);
  machine.WriteCrashFiles(kReport, kDump);
  // Qt knows -platform, -style and -reverse itself, and an unknown platform plugin would stop it
  // from starting. Read by position they are just two file names, a program and extra text; the
  // fifth argument, "0", asks for the window.
  const ReporterMachine::Outcome outcome =
      machine.RunWith({"-platform", "no-such-plugin", "-style", "x", "0", "-reverse"},
                      {{"QT_QPA_PLATFORM", "offscreen"}, {"BRAVEK_DRIVE", "btn_close"}});
  EXPECT_EQ(ExitCode(outcome), 0);
  EXPECT_EQ(Uploads().size(), 1u);
  EXPECT_FALSE(fs::exists(machine.ReportPath()));
}

TEST_F(BravekProgramTest, AMissingClientDoesNotStopTheReporter) {
  ReporterMachine machine(service.Root());
  machine.InstallReporter(BRAVEK_DRIVER_PATH, true);
  machine.WriteCrashFiles(kReport, kDump);
  EXPECT_EQ(
      ExitCode(machine.Run("0", {{"QT_QPA_PLATFORM", "offscreen"}, {"BRAVEK_DRIVE", "btn_ok"}})),
      0);
  // No client was installed, so the restart after btn_ok fails. The report has been sent all the
  // same, and the failure is only logged.
  EXPECT_EQ(Uploads().size(), 1u);
  EXPECT_NE(machine.ReporterLog().find(L"cannot be started"), std::wstring::npos);
}

}  // namespace
