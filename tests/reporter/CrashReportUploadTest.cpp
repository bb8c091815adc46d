/*
 * Checks how crash report uploads are named, which log files go with them, and how the zip archive
 * is built. The naming tests call plain functions with a fixed time. The archive tests share a
 * fixture that writes a report and a dump into a temporary folder, points the arguments at them,
 * and reads the finished zip back from disk. Logs are listed first and the resulting paths are
 * handed to the archive builder, so either step can also be tested with an empty list.
 */
#include "reporter/CrashReportUpload.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "reporter/ReporterTestSupport.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// The month, day and the time's parts include single digits, so the expected names show the zero
// padding: 3 becomes 03 and 9 becomes 09.
const LogTime kDay{2024, 3, 5, 14, 7, 9};

TEST(CrashUploadNameTest, ModeAndLocalTimeNameTheUpload) {
  EXPECT_EQ(MakeUploadFileName("qvdx", true, kDay), "qvdxerrfile_mainapp_2024_03_05_14_07_09.zip");
  EXPECT_EQ(MakeUploadFileName("qvdx", false, kDay), "qvdxerrfile_subapp_2024_03_05_14_07_09.zip");
  EXPECT_EQ(MakeUploadFileName("Qv", true, {2025, 12, 31, 0, 0, 0}),
            "Qverrfile_mainapp_2025_12_31_00_00_00.zip");
}

// The date must be zero-padded and come right before the extension, with at most a number in
// brackets between them. The extension matches in either case, a prefix is optional, and the
// prefix "Bravek" is refused even on the right day.
TEST(CrashUploadNameTest, OnlyTheDaysLogsAreCollected) {
  struct Case {
    const wchar_t* name;
    bool collected;
  } cases[] = {{L"QvAudio2024-03-05.log", true},
               {L"QvAudio2024-03-05(1).log", true},
               {L"QvAudio2024-03-05(12).LOG", true},
               {L"2024-03-05.log", true},
               {L"QvAudio2024-03-04.log", false},
               {L"QvAudio2024-03-05.log.bak", false},
               {L"QvAudio2024-03-05().log", false},
               {L"QvAudio2024-03-05(x).log", false},
               {L"QvAudio2024-3-5.log", false},
               {L"Bravek2024-03-05.log", false},
               {L".log", false}};
  for (const Case& c : cases) EXPECT_EQ(IsLogOfDay(c.name, kDay), c.collected) << c.name;
}

TEST(CrashUploadNameTest, FileNamePartIsAfterTheLastSlash) {
  EXPECT_EQ(GetFileNamePart(L"/a/b/core_errfile.dat"), L"core_errfile.dat");
  EXPECT_EQ(GetFileNamePart(L"core_errfile.dat"), L"core_errfile.dat");
  // A path that ends in a slash has nothing after it, so the result is empty, not the folder's
  // name.
  EXPECT_EQ(GetFileNamePart(L"/a/b/"), L"");
}

class CrashArchiveTest : public ::testing::Test {
 protected:
  // Only the crash files are written here. The archive path is set without a file behind it, and
  // nothing is put under Log, so each test starts with no logs unless it writes its own.
  void SetUp() override {
    folder.Write("Dump/core_errfile.dat", "report");
    folder.Write("Dump/core_errfile.dmp", "QVDUMP 1\n");
    args.reportFile = folder.Wide("Dump/core_errfile.dat");
    args.dumpFile = folder.Wide("Dump/core_errfile.dmp");
    args.archiveFile = folder.Wide("Dump/core_errfile.zip");
    // The folder is passed with its closing slash.
    args.logFolder = folder.Wide("Log") + L"/";
  }
  reporter_test::ZipEntries Archive() const {
    return reporter_test::ReadZipEntries(ReadBytes(folder.path() / "Dump/core_errfile.zip"));
  }
  TempFolder folder;
  CrashReportArgs args;
};

TEST_F(CrashArchiveTest, TodaysLogsGoUnderLogAfterTheCrashFiles) {
  folder.Write("Log/QvAudio2024-03-05.log", "today");
  folder.Write("Log/QvAudio2024-03-05(1).log", "today, first part");
  folder.Write("Log/QvAudio2024-03-04.log", "yesterday");
  folder.Write("Log/Bravek2024-03-05.log", "the reporter's own");
  folder.Write("Log/sub2024-03-05.log/inner.log", "a folder named like a log");
  // A link to the crash report under a log-like name must not be listed, nor must the folder
  // above. Either one would raise the count of two checked below.
  fs::create_symlink(folder.path() / "Dump/core_errfile.dat",
                     folder.path() / "Log/x2024-03-05.log");
  const std::vector<std::wstring> logs = ListLogFiles(args.logFolder, kDay);
  ASSERT_EQ(logs.size(), 2u);
  ASSERT_TRUE(BuildCrashArchive(args, logs));
  // Entries are compared in order: crash files first, then logs by name. The log with "(1)" comes
  // before the plain one because '(' sorts before '.'.
  const reporter_test::ZipEntries expected = {{"core_errfile.dat", "report"},
                                              {"core_errfile.dmp", "QVDUMP 1\n"},
                                              {"log/QvAudio2024-03-05(1).log", "today, first part"},
                                              {"log/QvAudio2024-03-05.log", "today"}};
  EXPECT_EQ(Archive(), expected);
}

TEST_F(CrashArchiveTest, MissingOrEmptyCrashFilesAndNoLogs) {
  fs::remove(folder.path() / "Dump/core_errfile.dmp");
  // An empty report still gets an entry with no content, while the removed dump gets none. That is
  // why exactly one entry is expected.
  folder.Write("Dump/core_errfile.dat", "");
  EXPECT_TRUE(ListLogFiles(args.logFolder, kDay).empty());
  ASSERT_TRUE(BuildCrashArchive(args, {}));
  const reporter_test::ZipEntries expected = {{"core_errfile.dat", ""}};
  EXPECT_EQ(Archive(), expected);
}

TEST_F(CrashArchiveTest, NothingToPackMakesNoArchive) {
  fs::remove(folder.path() / "Dump/core_errfile.dat");
  fs::remove(folder.path() / "Dump/core_errfile.dmp");
  EXPECT_FALSE(BuildCrashArchive(args, {}));
  EXPECT_FALSE(fs::exists(folder.path() / "Dump/core_errfile.zip"));
}

TEST_F(CrashArchiveTest, ALeftoverArchiveIsReplacedNeverSent) {
  // The old content is not a zip, so reading two entries back, the report and the dump, proves the
  // file was replaced and not appended to or left alone.
  folder.Write("Dump/core_errfile.zip", "an archive of an older crash");
  ASSERT_TRUE(BuildCrashArchive(args, {}));
  EXPECT_EQ(Archive().size(), 2u);
}

TEST_F(CrashArchiveTest, NoArchiveWhereNoneCanBeWritten) {
  // A folder squatting on the archive's name cannot be replaced; as root, permissions would not
  // stop the write, so this stands for an unwritable Dump folder as well.
  folder.Write("Dump/core_errfile.zip/keep", "x");
  EXPECT_FALSE(BuildCrashArchive(args, {}));
  // An empty archive path must fail as well, and after both failures the report has to be intact.
  args.archiveFile.clear();
  EXPECT_FALSE(BuildCrashArchive(args, {}));
  EXPECT_EQ(ReadBytes(folder.path() / "Dump/core_errfile.dat"), "report");
}

TEST_F(CrashArchiveTest, AnUnwritableDumpFolderLeavesTheCrashFiles) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  // Read and execute without write lets the crash files be opened but no new file be created
  // beside them.
  fs::permissions(folder.path() / "Dump", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(BuildCrashArchive(args, {}));
  // Write permission has to come back before the test ends, since entries of a folder without it
  // cannot be deleted.
  fs::permissions(folder.path() / "Dump", fs::perms::owner_all);
  EXPECT_EQ(ReadBytes(folder.path() / "Dump/core_errfile.dat"), "report");
}

}  // namespace
