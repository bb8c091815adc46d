#include "base/RunLeftovers.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "RunLeftoversTestSupport.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/MadeFiles.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using namespace run_leftovers_test;

constexpr MadeKind kFile = MadeKind::kFile;
constexpr MadeKind kJob = MadeKind::kJobFolder;

TEST(RunLeftovers, OnlyTmpAndAJobKeyMakeAJobFolder) {
  const struct {
    const wchar_t* path;
    bool job;
  } cases[] = {
      {L"/out/录音转文字/tmp/123/", true},
      {L"/out/tmp/-9223372036854775808", true},
      {L"/out/tmp/", false},
      {L"/out/tmp/12a/", false},
      {L"/out/tmp/-/", false},
      {L"/out/temp/123/", false},
      {L"/out/xtmp/123/", false},
      {L"out/tmp/123/", false},
      {L"/home/user/Documents/", false},
      {L"/", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsJobFolderPath(c.path), c.job) << c.path;
}

TEST(RunLeftovers, OnlyTheStagingShapeMakesAStagingName) {
  EXPECT_EQ(StagingFileName(L"-42", L".m4a"), L".qvpart-42.m4a");
  EXPECT_TRUE(IsStagingFileName(StagingFileName(L"9223372036854775807", L".mp3")));
  EXPECT_TRUE(IsStagingFileName(StagingFileName(L"55", L"")));
  // The part files of downloads into a staging file, a second one at the same time's too.
  for (const wchar_t* name : {L".qvpart-42.mp3_tmp", L".qvpart-42.mp3_tmp.validator",
                              L".qvpart-42.mp3_tmp1", L".qvpart-42.mp3_tmp15.validator"}) {
    EXPECT_TRUE(IsStagingFileName(name)) << name;
  }
  for (const wchar_t* name :
       {L".qvpart.mp3", L".qvpart12x.mp3", L".qvpart12.mp3.bak~", L".qvpart12.",
        L"会议.qvpart12.mp3", L"qvpart12.mp3", L"12.mp3", L"", L".qvpart12345678901234567890.mp3",
        L".qvpart12.mp3_tmp0", L".qvpart12.mp3_tmp01", L".qvpart12.mp3.validator",
        L".qvpart12.mp3_tmp_tmp", L".qvpart12.mp3_tmp1.validator.validator", L"12.mp3_tmp", L"_tmp",
        L"_tmp1"}) {
    EXPECT_FALSE(IsStagingFileName(name)) << name;
  }
}

TEST(RunLeftovers, OnlyTheRunsOwnShapesOfNameAreTakenInTheStoresTemp) {
  const std::wstring digest = L"0123456789abcdef0123456789abcdef";
  const struct {
    std::wstring name;
    bool runs;
  } cases[] = {
      {digest + L".mp3", true},
      {digest + L".mp3.sentence", true},
      {digest + L".ass", true},
      {L"-42.mp3", true},
      {L"wechatcode.jpg", true},
      {digest + L".sentence", false},
      {digest + L".mp3.sentence.sentence", false},
      {L"-42.mp3.sentence", false},
      {L"wechatcode.jpg.sentence", false},
      {L"0123456789ABCDEF0123456789ABCDEF.mp3", false},
      {digest.substr(1) + L".mp3", false},
      {digest + L"0.mp3", false},
      {digest + L".mp3.bak~", false},
      {L"plan.ass", false},
      {L"draft.txt", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStoreTempFileName(c.name), c.runs) << platform::WideToUtf8String(c.name);
  }
}

// Only a name of the run's shape right in the store's Temp makes a file the run's (it goes at
// the run's end): the user's names there and the same names elsewhere stay the user's. Asking
// only looks: a store's Temp that is not there is not made.
TEST(RunLeftovers, OnlyTheRunsNamesRightInTheStoresTempAreTheRuns) {
  TempFolder home;
  const testing_support::ScopedEnv homeEnv("HOME", home.str());
  const testing_support::ScopedEnv dataEnv("XDG_DATA_HOME", home.str());
  ASSERT_TRUE(SetStorePath(home.Wide("store")));
  const std::wstring digest = L"0123456789abcdef0123456789abcdef";
  EXPECT_FALSE(IsStoreTempFile(home.Wide("store/Temp/") + digest + L".mp3", StoredStoreTempDir()));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "store"));
  const std::wstring temp = GetStoreTempDir();
  EXPECT_EQ(StoredStoreTempDir(), temp);
  std::filesystem::create_directories(home.path() / "Music/Temp/sub");
  const struct {
    std::wstring path;
    bool runs;
  } cases[] = {
      {temp + digest + L".mp3", true},
      {temp + digest + L".mp3.sentence", true},
      {temp + L"-42.mp3", true},
      {home.Wide("store//Temp/") + digest + L".ass", true},
      {temp + L"draft.txt", false},
      {temp + L"会议.mp3", false},
      {home.Wide("Music/Temp/") + digest + L".mp3", false},
      {temp + L"sub/" + digest + L".mp3", false},
      {home.Wide("store/") + digest + L".mp3", false},
      {digest + L".mp3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsStoreTempFile(c.path, temp), c.runs) << platform::WideToUtf8String(c.path);
  }
  RemoveWhatThisRunLeft();
}

TEST(RunLeftovers, TheProgramsEndTakesWhatItMadeAndNothingElse) {
  TempFolder root;
  EndsItsRun ends;
  StartRecords(root);
  root.Write("out/tmp/456/audio.mp3", "a folder the program did not make");
  root.Write("out/tmp/notes.txt", "not ours");
  root.Write("Documents/a.txt", "not ours");
  ASSERT_TRUE(MakeJobFile(root, "out/tmp/123", "1.mp3"));
  ASSERT_TRUE(CreateJobFolder(root.Wide("out/tmp/123/")));  // again: no change
  EXPECT_FALSE(CreateJobFolder(root.Wide("out/tmp/456/")));
  EXPECT_FALSE(CreateJobFolder(root.Wide("Documents/")));
  ASSERT_TRUE(MakeJobFile(root, "alone/tmp/789", "2.ts"));
  ASSERT_TRUE(CreateRunFile(root.Wide("out/.qvpart7.mp3")));
  ASSERT_TRUE(CreateRunFile(root.Wide("out/.qvpart6.mp3")));
  EXPECT_FALSE(CreateRunFile(root.Wide("out/.qvpart6.mp3"))) << "it exists";
  // Renamed to its output by its job a moment later.
  fs::rename(root.path() / "out/.qvpart6.mp3", root.path() / "out/done.mp3");
  ForgetRunFile(root.Wide("out/.qvpart6.mp3"));
  root.Write("out/.qvpart6.mp3", "another program's file under a finished job's name");

  RemoveWhatThisRunLeft();
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/123"));
  EXPECT_FALSE(fs::exists(root.path() / "out/.qvpart7.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/.qvpart6.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/done.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/456/audio.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/notes.txt"));
  EXPECT_TRUE(fs::exists(root.path() / "Documents/a.txt"));
  // "tmp" goes with its last job folder.
  EXPECT_FALSE(fs::exists(root.path() / "alone/tmp"));
  EXPECT_TRUE(fs::exists(root.path() / "alone"));
  EXPECT_TRUE(fs::is_empty(root.path() / "records"));
}

TEST(RunLeftovers, TheNextStartTakesWhatProgramsThatAreGoneMade) {
  TempFolder root;
  EndsItsRun ends;
  root.Write("out/tmp/1/mine.txt", "a folder nobody made");
  root.Write("out/.qvpart9.mp3", "a staging name nobody made");
  root.Write("store/Temp/8.mp3", "a temporary name nobody made");
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  Forked running = RunMakingProgram(root, Conversion(root, "222"), ready[1], hold);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  ASSERT_EQ(ExitCode(RunMakingProgram(root, Conversion(root, "111"))), 0);
  for (const std::string& file : ConversionFiles("111"))
    ASSERT_TRUE(fs::exists(root.path() / file));

  StartRecords(root);
  for (const std::string& file : ConversionFiles("111")) {
    EXPECT_FALSE(fs::exists(root.path() / file)) << file;
  }
  for (const std::string& file : ConversionFiles("222")) {
    EXPECT_TRUE(fs::exists(root.path() / file)) << "a running job's " << file;
  }
  for (const char* file : {"out/tmp/1/mine.txt", "out/.qvpart9.mp3", "store/Temp/8.mp3"}) {
    EXPECT_TRUE(fs::exists(root.path() / file)) << file;
  }

  ::close(hold[1]);
  EXPECT_EQ(running.Exit(), 0);
  StartRecords(root);
  for (const std::string& file : ConversionFiles("222")) {
    EXPECT_FALSE(fs::exists(root.path() / file)) << file;
  }
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/1/mine.txt"));
  RemoveWhatThisRunLeft();
  EXPECT_TRUE(fs::is_empty(root.path() / "records"));
  for (int fd : {ready[0], ready[1], hold[0]}) ::close(fd);
}

TEST(RunLeftovers, AFinishedJobsNameIsNoLeftover) {
  TempFolder root;
  EndsItsRun ends;
  fs::create_directories(root.path() / "out");
  ASSERT_EQ(ExitCode(RunMakingProgram(root,
                                      [&] {
                                        // Forty-one jobs finished: renamed to their output or
                                        // deleted by their job. The forty-second is killed.
                                        for (int i = 0; i < 41; ++i) {
                                          const std::wstring staging =
                                              root.Wide("out/.qvpart" + std::to_string(i) + ".mp3");
                                          if (!CreateRunFile(staging)) return false;
                                          if (i % 2 == 0) {
                                            fs::rename(platform::WideToUtf8String(staging),
                                                       root.path() /
                                                           ("out/" + std::to_string(i) + ".mp3"));
                                            ForgetRunFile(staging);
                                          } else {
                                            RemoveRunFile(staging);
                                          }
                                        }
                                        return CreateRunFile(root.Wide("out/.qvpart41.mp3"));
                                      })),
            0);
  ASSERT_FALSE(fs::exists(root.path() / "out/.qvpart1.mp3"));
  // Later someone puts files under finished jobs' names: one the first job's very output.
  fs::rename(root.path() / "out/0.mp3", root.path() / "out/.qvpart0.mp3");
  root.Write("out/.qvpart1.mp3", "put there later");

  StartRecords(root);
  EXPECT_TRUE(fs::exists(root.path() / "out/.qvpart0.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/.qvpart1.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/2.mp3"));
  EXPECT_FALSE(fs::exists(root.path() / "out/.qvpart41.mp3"));
}

// An entry of a record as a run writes it: kind, identity and path.
std::string Entry(MadeKind kind, const fs::path& path, const std::string& written = {}) {
  Made made;
  made.kind = kind;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    IdentityOf(fd, made.id);
    ::close(fd);
  }
  made.path = written.empty() ? path.string() : written;
  return EntryText(made);
}

// The same as a record of the earlier form wrote it: without birth time and generation.
std::string EntryWithoutBirth(MadeKind kind, const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return std::string(1, static_cast<char>(kind)) + " " + std::to_string(info.st_dev) + " " +
         std::to_string(info.st_ino) + " " + path.string() + '\0';
}

const std::string kHeader(kRecordHeader);

TEST(RunLeftovers, ADeadRunsRecordIsOnlyAListOfWhatItMade) {
  TempFolder root;
  EndsItsRun ends;
  // A record of a dead run as it was written, to show that the checks leave it its work.
  ASSERT_EQ(ExitCode(RunMakingProgram(root, Conversion(root, "3"))), 0);
  // Records put in the folder by someone else, naming the very files they mean.
  const fs::path p = root.path();
  root.Write("victim/tmp/42/work.doc", "the user's");
  root.Write("Documents/Temp/2024.pdf", "the user's");
  root.Write("Documents/Temp/2025.mp3", "the user's");
  root.Write("victim2/.qvpart7", "the user's");
  root.Write("x/keep", "");
  root.Write("victim3/.qvpart8.mp3", "the user's");
  root.Write("victim4/.qvpart9.mp3", "the user's");
  root.Write("victim5/.qvpart10.mp3", "the user's");
  root.Write("victim6/.qvpart11.mp3", "the user's");
  root.Write("records/a.run",
             kHeader + Entry(kJob, p / "victim/tmp/42") +
                 Entry(kFile, p / "Documents/Temp/2024.pdf") +
                 Entry(kFile, p / "Documents/Temp/2025.mp3") +
                 Entry(kFile, p / "victim2/.qvpart7", (p / "x/../victim2/.qvpart7").string()) +
                 Entry(kFile, p / "victim3/.qvpart8.mp3", "victim3/.qvpart8.mp3") + "f 12x 34 " +
                 (p / "victim4/.qvpart9.mp3").string() + '\0' +
                 // Cut off in the middle of an entry.
                 Entry(kFile, p / "victim5/.qvpart10.mp3").substr(0, 12));
  // Damaged: no record of this program; too large for any run's.
  root.Write("records/b.run", Entry(kFile, p / "victim4/.qvpart9.mp3"));
  root.Write("records/c.run",
             kHeader + Entry(kFile, p / "victim5/.qvpart10.mp3") + std::string(2 << 20, '\0'));
  // Of the earlier form: device and inode cannot tell the file from one made later.
  root.Write("records/d.run",
             "qv run record 1\n" + EntryWithoutBirth(kFile, p / "victim6/.qvpart11.mp3"));

  testing_support::LogCapture log;
  StartRecords(root);
  for (const char* file :
       {"victim/tmp/42/work.doc", "Documents/Temp/2024.pdf", "Documents/Temp/2025.mp3",
        "victim2/.qvpart7", "victim3/.qvpart8.mp3", "victim4/.qvpart9.mp3", "victim5/.qvpart10.mp3",
        "victim6/.qvpart11.mp3"}) {
    EXPECT_TRUE(fs::exists(p / file)) << file;
  }
  for (const std::string& file : ConversionFiles("3")) EXPECT_FALSE(fs::exists(p / file)) << file;
  // Each file or folder named and kept has its line, the damaged entries theirs; only records
  // set aside unread name none.
  for (const char* kept :
       {"victim/tmp/42", "Documents/Temp/2024.pdf", "Documents/Temp/2025.mp3", "victim2/.qvpart7",
        "victim3/.qvpart8.mp3", "victim4/.qvpart9.mp3", "victim6/.qvpart11.mp3"}) {
    EXPECT_GE(log.Count(platform::Utf8ToWideString(kept)), 1) << kept;
  }
  // The damaged ones are set aside, never read again; the others are done with.
  std::vector<std::string> records;
  for (const auto& entry : fs::directory_iterator(p / "records")) {
    records.push_back(entry.path().filename().string());
  }
  std::sort(records.begin(), records.end());
  EXPECT_EQ(records, (std::vector<std::string>{"b.run.aside", "c.run.aside"}));
  EXPECT_EQ(log.Count(L"set aside"), 2);
}

// A job writes the run's own file in the store's Temp (a preview's speech) under a staging name
// and renames it to its own: it goes under that name, with its sentence file, at the run's end
// and at the start after a killed run. The user's file under a name of the same shape stays.
TEST(RunLeftovers, TheRunsFileGoesUnderTheNameItWasRenamedTo) {
  const std::string audio = "store/Temp/0123456789abcdef0123456789abcdef.mp3";
  const std::string users = "fedcba9876543210fedcba9876543210.mp3";
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "a dead run" : "a live run");
    TempFolder root;
    EndsItsRun ends;
    root.Write("store/Temp/" + users, "the user's");
    const auto make = [&root, &audio] {
      const std::wstring staging = root.Wide("store/Temp/.qvpart1.mp3");
      if (!CreateRunFile(staging)) return false;
      root.Write("store/Temp/.qvpart1.mp3", "speech");
      return RenameRunFile(staging, root.Wide(audio)) &&
             WriteRunFile(root.Wide(audio + ".sentence"), R"([{"text":"the user's text"}])");
    };
    if (dead) {
      ASSERT_EQ(ExitCode(RunMakingProgram(root, make)), 0);
      ASSERT_TRUE(fs::exists(root.path() / audio));
      StartRecords(root);
    } else {
      StartRecords(root);
      ASSERT_TRUE(make());
      ASSERT_TRUE(fs::exists(root.path() / audio));
      RemoveWhatThisRunLeft();
    }
    EXPECT_EQ(NamesIn(root.path() / "store/Temp", ""), std::vector<std::string>{users});
    EXPECT_TRUE(NamesIn(root.path() / "records", ".run").empty());
  }
}

// The run's file never takes its name from a file the run did not make: the user's file under
// it, empty or not, keeps its bytes through the rename and the run's end, and the run's file
// stays under its staging name, which goes with the run. Only the run's own earlier file there
// makes way.
TEST(RunLeftovers, ARenameNeverGoesOverAFileTheRunDidNotMake) {
  const std::string audio = "store/Temp/0123456789abcdef0123456789abcdef.mp3";
  const std::string staging = "store/Temp/.qvpart1.mp3";
  const struct {
    const char* name;
    const char* there;  // what stands under the final name; null: nothing
    bool runsOwn;       // made by the run (an earlier preview of the same request)
    bool renamed;
  } cases[] = {
      {"nothing there", nullptr, false, true},
      {"the user's file", "the user's", false, false},
      {"the user's empty file", "", false, false},
      {"the run's own earlier file", "earlier speech", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    EndsItsRun ends;
    StartRecords(root);
    if (c.runsOwn) {
      ASSERT_TRUE(CreateRunFile(root.Wide(audio)));
    }
    if (c.there) root.Write(audio, c.there);
    ASSERT_TRUE(CreateRunFile(root.Wide(staging)));
    root.Write(staging, "speech");
    const platform::RenameResult renamed = RenameRunFile(root.Wide(staging), root.Wide(audio));
    EXPECT_EQ(renamed.kind, c.renamed ? platform::RenameResult::Kind::kRenamed
                                      : platform::RenameResult::Kind::kNameTaken);
    EXPECT_EQ(testing_support::ReadBytes(root.path() / audio), c.renamed ? "speech" : c.there);
    EXPECT_EQ(fs::exists(root.path() / staging), !c.renamed);
    // The run's file is known where it went; the file under the name it did not take is not.
    EXPECT_EQ(IsRunFile(root.Wide(audio)), c.renamed);
    EXPECT_EQ(IsRunFile(root.Wide(staging)), !c.renamed);
    RemoveWhatThisRunLeft();
    const std::vector<std::string> left = NamesIn(root.path() / "store/Temp", "");
    if (c.runsOwn || !c.there) {
      EXPECT_EQ(left, std::vector<std::string>{});
    } else {
      EXPECT_EQ(left, std::vector<std::string>{fs::path(audio).filename().string()});
      EXPECT_EQ(testing_support::ReadBytes(root.path() / audio), c.there);
    }
  }
}

// Records outlive the run, and the version, that wrote them: each kind keeps its letter.
TEST(RunLeftovers, EachKindKeepsItsLetterInARecord) {
  const struct {
    std::string entry;
    bool read;
    MadeKind kind;
  } cases[] = {
      {"f 1 2 3.4 5 /out/.qvpart1.mp3", true, kFile},
      {"d 1 2 3.4 - /out/tmp/1", true, kJob},
      {"t 1 2 - 5 /out/tmp", true, MadeKind::kHoldingFolder},
      {"F 1 2 - 5 /out/a", false, kFile},
      {"x 1 2 - 5 /out/a", false, kFile},
  };
  for (const auto& c : cases) {
    Made made;
    ASSERT_EQ(ParseEntry(c.entry, true, made), c.read) << c.entry;
    if (!c.read) continue;
    EXPECT_EQ(made.kind, c.kind) << c.entry;
    EXPECT_EQ(EntryText(made), c.entry + '\0');
  }
}

// A writer that renames a new file over one the run made (the atomic writer, a download, an
// image save) leaves the new one recorded: a killed run's next start still takes it.
TEST(RunLeftovers, AFileAWriterReplacedIsStillTheRuns) {
  TempFolder root;
  EndsItsRun ends;
  ASSERT_EQ(ExitCode(RunMakingProgram(root,
                                      [&root] {
                                        const std::wstring audio = root.Wide("store/Temp/9.mp3");
                                        return CreateRunFile(audio) &&
                                               WriteStringToFile(audio, "written anew");
                                      })),
            0);
  ASSERT_TRUE(fs::exists(root.path() / "store/Temp/9.mp3"));
  StartRecords(root);
  EXPECT_FALSE(fs::exists(root.path() / "store/Temp/9.mp3"));
}

// A "tmp" folder that was there before a job made its folder in it is the user's: it stays
// when the last job folder goes, in a live run and after a dead one. One the program made goes.
TEST(RunLeftovers, ATmpFolderGoesWithTheLastJobFolderOnlyWhenTheProgramMadeIt) {
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "a dead run" : "a live run");
    TempFolder root;
    EndsItsRun ends;
    fs::create_directories(root.path() / "users/tmp");
    fs::create_directories(root.path() / "made");
    const auto make = [&root] {
      return MakeJobFile(root, "users/tmp/7", "7.mp3") && MakeJobFile(root, "made/tmp/8", "8.mp3");
    };
    if (dead) {
      ASSERT_EQ(ExitCode(RunMakingProgram(root, make)), 0);
      StartRecords(root);
    } else {
      StartRecords(root);
      ASSERT_TRUE(make());
      RemoveJobFolder(root.Wide("users/tmp/7"));
      RemoveJobFolder(root.Wide("made/tmp/8"));
    }
    EXPECT_FALSE(fs::exists(root.path() / "users/tmp/7"));
    EXPECT_TRUE(fs::is_directory(root.path() / "users/tmp"));
    EXPECT_FALSE(fs::exists(root.path() / "made/tmp"));
    EXPECT_TRUE(fs::exists(root.path() / "made"));
  }
}

// A user's "tmp" that leads elsewhere takes the job folders where it leads, and stays.
TEST(RunLeftovers, AUsersTmpLinkTakesJobFoldersWhereItLeads) {
  TempFolder root;
  EndsItsRun ends;
  StartRecords(root);
  fs::create_directories(root.path() / "elsewhere");
  fs::create_directories(root.path() / "out");
  fs::create_directory_symlink(root.path() / "elsewhere", root.path() / "out/tmp");
  ASSERT_TRUE(MakeJobFile(root, "out/tmp/9", "9.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "elsewhere/9/9.mp3"));
  RemoveJobFolder(root.Wide("out/tmp/9"));
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere/9"));
  EXPECT_TRUE(fs::is_symlink(root.path() / "out/tmp"));
  EXPECT_TRUE(fs::is_directory(root.path() / "elsewhere"));
}

// Names under the records' suffix that no start can read (pipes, folders, links, another
// user's files) are set aside, however many come first: a dead run's record after them is read.
TEST(RunLeftovers, WhatCannotBeReadTakesNoRecordsPlace) {
  TempFolder root;
  EndsItsRun ends;
  ASSERT_EQ(ExitCode(RunMakingProgram(root, Conversion(root, "4"))), 0);
  const fs::path records = root.path() / "records";
  const bool root_user = ::geteuid() == 0;
  for (int i = 0; i < 2000; ++i) {
    const fs::path name = records / ("junk" + std::to_string(i) + ".run");
    switch (i % 4) {
      case 0:
        ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
        break;
      case 1:
        fs::create_directory(name);
        break;
      case 2:
        fs::create_symlink(root.path() / "out", name);
        break;
      default:
        // Another user's file: only the super-user can make one.
        root.Write("records/" + name.filename().string(), std::string(kHeader));
        if (root_user) {
          ASSERT_EQ(::chown(name.c_str(), 4321, 4321), 0);
        }
        break;
    }
  }
  StartRecords(root);
  for (const std::string& file : ConversionFiles("4")) {
    EXPECT_FALSE(fs::exists(root.path() / file)) << file;
  }
  // Never read again: the next start reads only what is left under the suffix.
  const std::size_t left = NamesIn(records, ".run").size();
  EXPECT_EQ(left, root_user ? 0u : 500u);
}

// Records far larger in work than any run writes (paths thousands of folders deep) are set
// aside unread, and do not keep a dead run's record from being read at the same start.
TEST(RunLeftovers, RecordsOfMoreWorkThanAnyRunsAreSetAsideUnread) {
  TempFolder root;
  EndsItsRun ends;
  ASSERT_EQ(ExitCode(RunMakingProgram(root, Conversion(root, "5"))), 0);
  std::string deep = root.str();
  for (int i = 0; i < 2000; ++i) deep += "/a";
  std::string record(kHeader);
  for (int i = 0; record.size() < (1 << 20) - 5000; ++i) {
    Made made;
    made.path = deep + "/" + std::to_string(i) + "/.qvpart" + std::to_string(i) + ".mp3";
    made.id.hasBirth = true;
    record += EntryText(made);
  }
  for (int i = 0; i < 8; ++i) root.Write("records/deep" + std::to_string(i) + ".run", record);
  StartRecords(root);
  for (const std::string& file : ConversionFiles("5")) {
    EXPECT_FALSE(fs::exists(root.path() / file)) << file;
  }
  EXPECT_EQ(NamesIn(root.path() / "records", ".run.aside").size(), 8u);
}

// Many programs start at once, each sweeping the records of dead runs while the others make
// theirs: no live record is taken for a dead one.
TEST(RunLeftovers, ProgramsStartingAtOnceKeepEachOthersRecords) {
  TempFolder root;
  EndsItsRun ends;
  constexpr int kPrograms = 100;
  fs::create_directories(root.path() / "out");
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  // And one that does nothing but start, again and again, until it is killed.
  Forked sweeping([&] {
    fs::create_directories(root.path() / "store/Temp");
    for (;;) {
      StartRunRecords(root.Wide("records"), root.Wide("store/Temp"));
      SweepLeftoversOfDeadRuns();
    }
    return 0;
  });
  std::vector<Forked> programs;
  for (int i = 0; i < kPrograms; ++i) {
    programs.push_back(RunMakingProgram(
        root, [&root, i] { return CreateRunFile(root.Wide("out/.qvpart" + std::to_string(i))); },
        ready[1], hold));
  }
  for (int i = 0; i < kPrograms; ++i) {
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  }
  sweeping.Kill();
  std::size_t records = 0;
  for (const auto& entry : fs::directory_iterator(root.path() / "records")) {
    records += entry.path().extension() == ".run" ? 1 : 0;
  }
  ::close(hold[1]);
  for (Forked& program : programs) EXPECT_EQ(program.Exit(), 0);
  EXPECT_EQ(records, std::size_t{kPrograms});
  // Each record still holds its file: the next start takes them all.
  StartRecords(root);
  EXPECT_TRUE(fs::is_empty(root.path() / "out"));
  for (int fd : {ready[0], ready[1], hold[0]}) ::close(fd);
}

}  // namespace
