/*
 * Runs the upload inside the test process against a fake service, and compares what was posted,
 * what was returned and what is left on disk. Before each test the fixture writes the crash files
 * and two logs, points the settings at the service and fills in the arguments. The upload packs
 * the crash files and the day's log into a zip and posts it; the crash files go only after a
 * successful answer. A successful upload uses them up, so tests that need another round call
 * MakeCrashFiles again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/AppPaths.h"
#include "net/HttpGlobal.h"
#include "net/ServiceTestSupport.h"
#include "platform/Unicode.h"
#include "reporter/CrashReportUpload.h"
#include "reporter/ReporterTestSupport.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ReadBytes;

fs::path PathOf(const std::wstring& wide) { return fs::path(platform::WideToUtf8String(wide)); }

// The crash files in the per-user Dump folder of the test's application-data folder and the
// fake service behind "api_domain".
class CrashUploadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }

  void SetUp() override {
    service_test::UrlIniPath();
    ASSERT_TRUE(service.Start());
    MakeCrashFiles();
  }

  // A fresh crash: the files, the day's logs and the settings pointing at the fake service.
  void MakeCrashFiles() {
    // Written anew each time, so an address left by a test that pointed the settings at an unused
    // port does not reach the next one.
    service_test::WriteSettings({{"api_domain", service.Root()}});
    dump = PathOf(GetDumpDir());
    logs = PathOf(GetLogDir());
    // Emptying the folders also clears away what an earlier test put at the archive's path, such
    // as a folder that blocks it.
    fs::remove_all(dump);
    fs::remove_all(logs);
    fs::create_directories(dump);
    fs::create_directories(logs);
    testing_support::WriteBytes(dump / "core_errfile.dat", "ExceptionReport:\r\n");
    testing_support::WriteBytes(dump / "core_errfile.dmp", std::string(5000, 'd'));
    // Month and day are padded to two digits, so the fifth of March ends in 03-05. The upload
    // picks the log of the day by this name.
    const LogTime now = LocalTimeNow();
    char name[64];
    std::snprintf(name, sizeof name, "QvAudio%04d-%02d-%02d.log", now.year, now.month, now.day);
    todaysLog = name;
    testing_support::WriteBytes(logs / todaysLog, "log of today");
    // This log must stay out of the archive; the expected entries below name only today's.
    testing_support::WriteBytes(logs / "QvAudio2000-01-01.log", "old log");

    args.reportFile = platform::Utf8ToWideString((dump / "core_errfile.dat").string());
    args.dumpFile = platform::Utf8ToWideString((dump / "core_errfile.dmp").string());
    args.archiveFile = platform::Utf8ToWideString((dump / "core_errfile.zip").string());
    args.logFolder = platform::Utf8ToWideString(logs.string()) + L"/";
    // The blank, the plus sign and the ampersand would each change the meaning of a query string
    // if they were not escaped.
    args.version = L"1.0.0.1 beta+&x";
    args.channel = "qvdx";
  }

  // Compares the whole content, so a file that was emptied or cut short counts as lost.
  bool CrashFilesKept() const {
    return ReadBytes(dump / "core_errfile.dat") == "ExceptionReport:\r\n" &&
           ReadBytes(dump / "core_errfile.dmp") == std::string(5000, 'd');
  }

  standin::MakerWebService service;
  CrashReportArgs args;
  fs::path dump;
  fs::path logs;
  std::string todaysLog;
};

TEST_F(CrashUploadTest, TheArchiveIsPostedAsTheFilePartAndTheCrashFilesGo) {
  for (const bool window : {true, false}) {
    MakeCrashFiles();
    args.windowMode = window;
    const CrashUploadResult result = UploadCrashReport(args);
    EXPECT_TRUE(result.archived);
    EXPECT_EQ(result.httpResult, 200);
    EXPECT_TRUE(result.sent);
    const auto calls = service.Calls(standin::kCrashFilePath);
    // The service remembers both rounds: one call after the window round, two after the silent
    // one.
    ASSERT_EQ(calls.size(), window ? 1u : 2u);
    const standin::ServiceCall& call = calls.back();
    EXPECT_TRUE(call.signatureValid);
    EXPECT_EQ(call.request.method, "POST");
    // Decoded, the version must be what was passed in. The raw address checked next shows how: a
    // blank as "+", a plus sign as %2B and an ampersand as %26.
    EXPECT_EQ(standin::ValueOf(standin::QueryOf(call.request), "version"), "1.0.0.1 beta+&x");
    EXPECT_NE(call.request.target.find("version=1.0.0.1+beta%2B%26x"), std::string::npos)
        << call.request.target;
    ASSERT_EQ(call.parts.size(), 1u);
    const standin::MultipartPart& file = call.parts[0];
    EXPECT_EQ(file.name, "file");
    EXPECT_EQ(file.contentType, "file");
    EXPECT_EQ(file.fileName.rfind(window ? "qvdxerrfile_mainapp_" : "qvdxerrfile_subapp_", 0), 0u)
        << file.fileName;
    const reporter_test::ZipEntries expected = {{"core_errfile.dat", "ExceptionReport:\r\n"},
                                                {"core_errfile.dmp", std::string(5000, 'd')},
                                                {"log/" + todaysLog, "log of today"}};
    EXPECT_EQ(reporter_test::ReadZipEntries(file.data), expected);
    EXPECT_FALSE(fs::exists(dump / "core_errfile.dat"));
    EXPECT_FALSE(fs::exists(dump / "core_errfile.dmp"));
    EXPECT_FALSE(fs::exists(dump / "core_errfile.zip"));
    // The log is only copied into the archive and stays in its folder, unlike the crash files.
    EXPECT_TRUE(fs::exists(logs / todaysLog));
  }
}

TEST_F(CrashUploadTest, AFailedUploadKeepsTheCrashFiles) {
  // Each failure is told apart by its result: a service that never answers is given up at the
  // time-out the caller set, not kept waiting on or posted to again.
  struct Case {
    const char* name;
    standin::Reply reply;
    int timeoutSeconds;
    int httpResult;
  } cases[] = {{"server error", standin::Reply::Status(500, "oops"), 30, 500},
               {"not found", standin::Reply::Status(404), 30, 404},
               {"closed without answer", standin::Reply::Close(), 30, kHttpOtherError},
               {"never answers", standin::Reply::Silent(), 1, kHttpTimedOut}};
  for (const Case& c : cases) {
    // Fresh files for each case, so that a loss in one does not show up as a failure of the next.
    MakeCrashFiles();
    service.Answer(standin::kCrashFilePath, c.reply);
    const CrashUploadResult result = UploadCrashReport(args, c.timeoutSeconds);
    EXPECT_TRUE(result.archived) << c.name;
    EXPECT_FALSE(result.sent) << c.name;
    EXPECT_EQ(result.httpResult, c.httpResult) << c.name;
    EXPECT_TRUE(CrashFilesKept()) << c.name;
    // The archive goes even when the upload fails; the crash files are enough to build it again.
    EXPECT_FALSE(fs::exists(dump / "core_errfile.zip")) << c.name;
  }
}

TEST_F(CrashUploadTest, AServiceThatIsDownOrSlow) {
  // The answer comes after 1.5 seconds. No time-out is passed below, so the default must be longer
  // than that.
  service.Answer(standin::kCrashFilePath, [] {
    standin::Reply slow;
    slow.delay = 1500ms;
    return slow;
  }());
  EXPECT_TRUE(UploadCrashReport(args).sent);

  MakeCrashFiles();
  // Has to follow MakeCrashFiles, which sets the address back to the working service.
  service_test::WriteSettings(
      {{"api_domain", "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort()) + "/"}});
  const CrashUploadResult down = UploadCrashReport(args);
  EXPECT_FALSE(down.sent);
  EXPECT_TRUE(CrashFilesKept());
}

TEST_F(CrashUploadTest, ALeftoverArchiveIsNotWhatGetsSent) {
  testing_support::WriteBytes(dump / "core_errfile.zip", "an older crash's archive");
  ASSERT_TRUE(UploadCrashReport(args).sent);
  const auto calls = service.Calls(standin::kCrashFilePath);
  ASSERT_EQ(calls.size(), 1u);
  // The two crash files and today's log: the archive was built anew, and nothing of the old bytes
  // is left in it.
  EXPECT_EQ(reporter_test::ReadZipEntries(calls[0].parts[0].data).size(), 3u);
}

TEST_F(CrashUploadTest, NoArchiveMeansNoUploadAndTheFilesStay) {
  // A folder that is not empty cannot be replaced by a file, so building the archive fails before
  // anything is posted.
  fs::create_directories(dump / "core_errfile.zip" / "squatter");
  const CrashUploadResult result = UploadCrashReport(args);
  EXPECT_FALSE(result.archived);
  EXPECT_FALSE(result.sent);
  EXPECT_TRUE(service.Calls(standin::kCrashFilePath).empty());
  EXPECT_TRUE(CrashFilesKept());
}

TEST_F(CrashUploadTest, MissingCrashFilesStillUploadTheLogs) {
  fs::remove(dump / "core_errfile.dat");
  fs::remove(dump / "core_errfile.dmp");
  ASSERT_TRUE(UploadCrashReport(args).sent);
  const auto calls = service.Calls(standin::kCrashFilePath);
  ASSERT_EQ(calls.size(), 1u);
  // Missing files are left out of the archive without stopping it; the log alone is worth sending.
  const reporter_test::ZipEntries expected = {{"log/" + todaysLog, "log of today"}};
  EXPECT_EQ(reporter_test::ReadZipEntries(calls[0].parts[0].data), expected);
}

TEST_F(CrashUploadTest, AHugeDumpIsSentWhole) {
  // 48 MiB, or 50331648 bytes. Growing the file keeps its first 5000 bytes and fills the rest with
  // zeros, which is why the start is compared separately below.
  const std::uintmax_t size = 48u << 20;
  fs::resize_file(dump / "core_errfile.dmp", size);
  ASSERT_TRUE(UploadCrashReport(args).sent);
  const auto calls = service.Calls(standin::kCrashFilePath);
  ASSERT_EQ(calls.size(), 1u);
  const reporter_test::ZipEntries entries = reporter_test::ReadZipEntries(calls[0].parts[0].data);
  ASSERT_EQ(entries.size(), 3u);
  // Entries come in the order report, dump, log, so index 1 is the dump.
  EXPECT_EQ(entries[1].second.size(), size);
  EXPECT_EQ(entries[1].second.substr(0, 5000), std::string(5000, 'd'));
}

}  // namespace
