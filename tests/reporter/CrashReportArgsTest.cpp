/*
 * Checks how the reporter's command line becomes file paths, a program to restart, a version, a
 * channel and a window mode. The fixture builds a temporary Dump folder and a program folder with
 * an install.ini, and hands these places to the parser together with the arguments. Arguments
 * count by position, and only when at least six follow the program name; otherwise the defaults
 * come from the places. A path that leads outside the expected folder is replaced by its default,
 * and the replacement of a crash file is recorded in the notes.
 */
#include "reporter/CrashReportArgs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace {

using testing_support::TempFolder;

class CrashReportArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder.path() / "Dump");
    std::filesystem::create_directories(folder.path() / "program");
    folder.Write("program/install.ini",
                 "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qvdxVuzad]\r\n"
                 "DisplayVersion=2.3.4.5\r\n");
    // This folder and the Dump folder end in a slash, because file names are appended to them
    // directly.
    places.moduleDir = folder.Wide("program") + L"/";
    places.dumpDir = Dump();
    places.logDir = folder.Wide("Log");
    places.installIni = folder.Wide("program/install.ini");
    places.channelKey = L"qvdx";
  }
  std::wstring Dump() const { return folder.Wide("Dump") + L"/"; }
  std::wstring Client() const { return places.moduleDir + L"Vuzad"; }
  // Builds a full command line: the program name, then report, dump, program to restart, version,
  // mode and extra text.
  std::vector<std::wstring> Six(const std::wstring& report, const std::wstring& dump,
                                const std::wstring& restart, const std::wstring& mode) const {
    return {L"Bravek", report, dump, restart, L"1.2.3.4", mode, L"extra"};
  }

  TempFolder folder;
  ReporterPlaces places;
};

TEST_F(CrashReportArgsTest, FewerThanSixArgumentsTakeEveryDefaultAndShowTheWindow) {
  // The second list has only five arguments after the program name, so none of them is used: its
  // mode "1" would otherwise hide the window.
  for (const std::vector<std::wstring>& argv :
       {std::vector<std::wstring>{L"Bravek"},
        std::vector<std::wstring>{L"Bravek", L"/etc/passwd", L"x", L"/bin/sh", L"9", L"1"}}) {
    const CrashReportArgs args = ParseCrashReportArgs(argv, places);
    EXPECT_EQ(args.reportFile, Dump() + L"core_errfile.dat");
    EXPECT_EQ(args.dumpFile, Dump() + L"core_errfile.dmp");
    EXPECT_EQ(args.archiveFile, Dump() + L"core_errfile.zip");
    EXPECT_EQ(args.restartProgram, Client());
    EXPECT_EQ(args.version, L"2.3.4.5");
    EXPECT_TRUE(args.windowMode);
    EXPECT_EQ(args.channel, "qvdx");
  }
  // With no ini file the version stays empty, and with no channel key the channel falls back to
  // "Qv".
  places.installIni = folder.Wide("missing.ini");
  places.channelKey = L"";
  const CrashReportArgs bare = ParseCrashReportArgs({L"Bravek"}, places);
  EXPECT_EQ(bare.version, L"");
  EXPECT_EQ(bare.channel, "Qv");
}

TEST_F(CrashReportArgsTest, ModeIsTheLeadingIntegerAndOnlyZeroShowsTheWindow) {
  // Leading blanks and a sign are accepted and reading stops at the first non-digit, so " 7abc" is
  // 7. Text without digits counts as 0 and shows the window. A number too large for an integer
  // must not wrap round to 0.
  struct Case {
    const wchar_t* mode;
    bool window;
  } cases[] = {{L"0", true},      {L"1", false},     {L"", true},
               {L"abc", true},    {L" 7abc", false}, {L"-1", false},
               {L"+0", true},     {L"00", true},     {L"99999999999999999999", false},
               {L"\t\n 2", false}};
  for (const Case& c : cases) {
    const CrashReportArgs args =
        ParseCrashReportArgs(Six(Dump() + L"r.dat", Dump() + L"d.dmp", Client(), c.mode), places);
    EXPECT_EQ(args.windowMode, c.window) << c.mode;
  }
}

TEST_F(CrashReportArgsTest, SixArgumentsAreTakenAndExtraOnesIgnored) {
  auto argv = Six(Dump() + L"core_errfile.dat", Dump() + L"core_errfile.dmp", Client(), L"0");
  argv.push_back(L"surplus");
  const CrashReportArgs args = ParseCrashReportArgs(argv, places);
  EXPECT_EQ(args.reportFile, Dump() + L"core_errfile.dat");
  EXPECT_EQ(args.dumpFile, Dump() + L"core_errfile.dmp");
  EXPECT_EQ(args.restartProgram, Client());
  EXPECT_EQ(args.version, L"1.2.3.4");
  EXPECT_EQ(args.extraText, L"extra");
  EXPECT_TRUE(args.windowMode);
  // The one note is for the surplus argument; the six in front of it were all acceptable.
  EXPECT_EQ(args.notes.size(), 1u);
}

// The reporter deletes what it sends: only files of the Dump folder may be named.
TEST_F(CrashReportArgsTest, CrashFilesOutsideTheDumpFolderAreReplacedByTheDefaults) {
  const std::wstring outside = folder.Wide("secret.txt");
  // The path with ".." begins with the Dump folder yet leads out of it, and Dump() names the
  // folder, not a file. The archive's path lies inside but is refused too, since the reporter
  // writes that file itself.
  const std::wstring cases[] = {outside,
                                L"/etc/passwd",
                                L"core_errfile.dat",
                                Dump() + L"../secret.txt",
                                Dump(),
                                L"",
                                Dump() + L"core_errfile.zip"};
  for (const std::wstring& bad : cases) {
    const CrashReportArgs args = ParseCrashReportArgs(Six(bad, bad, Client(), L"1"), places);
    EXPECT_EQ(args.reportFile, Dump() + L"core_errfile.dat") << bad;
    EXPECT_EQ(args.dumpFile, Dump() + L"core_errfile.dmp") << bad;
    // One note for the report and one for the dump.
    EXPECT_EQ(args.notes.size(), 2u) << bad;
  }
  // This path leaves the folder and comes back, so it counts as inside. It is returned as it was
  // written, not in a shortened form.
  const std::wstring inside = folder.Wide("Dump/../Dump/other.dat");
  EXPECT_EQ(ParseCrashReportArgs(Six(inside, inside, Client(), L"1"), places).reportFile, inside);
}

TEST_F(CrashReportArgsTest, OnlyTheClientBesideTheReporterIsRestarted) {
  // An empty program stays empty and is not replaced by the default. "./Vuzad" names the same file
  // as the client and is kept as written, while the reporter's own program, though in the right
  // folder, is replaced.
  struct Case {
    std::wstring given;
    std::wstring expected;
  } cases[] = {{Client(), Client()},
               {places.moduleDir + L"./Vuzad", places.moduleDir + L"./Vuzad"},
               {L"", L""},
               {L"/bin/sh", Client()},
               {L"Vuzad", Client()},
               {L"https://example.com/", Client()},
               {places.moduleDir + L"Bravek", Client()}};
  for (const Case& c : cases) {
    const CrashReportArgs args =
        ParseCrashReportArgs(Six(Dump() + L"r.dat", Dump() + L"d.dmp", c.given, L"0"), places);
    EXPECT_EQ(args.restartProgram, c.expected) << c.given;
  }
}

TEST_F(CrashReportArgsTest, WithoutAPerUserFolderNothingCanBeNamed) {
  // With no Dump folder, no path can lie inside it and no default can be built, so all three paths
  // stay empty.
  places.dumpDir.clear();
  const CrashReportArgs args =
      ParseCrashReportArgs(Six(L"/tmp/r.dat", L"/tmp/d.dmp", Client(), L"1"), places);
  EXPECT_EQ(args.reportFile, L"");
  EXPECT_EQ(args.dumpFile, L"");
  EXPECT_EQ(args.archiveFile, L"");
}

}  // namespace
