#include "base/RunLeftovers.h"

#include <fcntl.h>
#include <stdio.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RunLeftoversTestSupport.h"
#include "support/InodeReusingFolder.h"
#include "support/LogCapture.h"
#include "support/SmallMount.h"
#include "support/TempFolder.h"

// What the start after a killed run leaves where it is: what it finds in the run's place
// instead of the run's files, what it cannot reach now, a folder exchanged in for a job folder.
namespace {

using namespace run_leftovers_test;

// Between a killed run and the next start, someone changes the place of what the run made; the
// file found there then is not the run's and stays.
struct PlaceChange {
  const char* change;
  std::function<void(const TempFolder&)> make;  // in the run
  std::function<void(const TempFolder&)> swap;  // after it, before the next start
  std::vector<std::string> users;               // what must survive
};

// The run in `root`, the change and the next start: the user's files are where they were, not
// even moved for a moment, and the log says what was kept.
void ExpectTheUsersFilesStay(const PlaceChange& c) {
  SCOPED_TRACE(c.change);
  TempFolder root;
  EndsItsRun ends;
  fs::create_directories(root.path() / "out/视频转语音");
  ASSERT_EQ(ExitCode(RunMakingProgram(root,
                                      [&] {
                                        c.make(root);
                                        return true;
                                      })),
            0);
  c.swap(root);
  // A rename, even one undone at once, shows in the inode's change time: the user's files are
  // not to be moved at all.
  const auto changed = [&](const std::string& file) {
    struct stat st {};
    ::lstat((root.path() / file).c_str(), &st);
    return std::pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
  };
  std::vector<std::pair<time_t, long>> before;
  for (const std::string& file : c.users) before.push_back(changed(file));
  testing_support::LogCapture log;
  StartRecords(root);
  for (std::size_t i = 0; i < c.users.size(); ++i) {
    EXPECT_TRUE(fs::is_regular_file(root.path() / c.users[i])) << c.users[i];
    EXPECT_EQ(changed(c.users[i]), before[i]) << c.users[i] << " was moved";
  }
  EXPECT_GE(log.Count(L"kept "), 1);
}

TEST(RunLeftovers, WhatTheNextStartFindsInADeadRunsPlaceInsteadOfItsFileStays) {
  const PlaceChange cases[] = {
      {"the staging file's folder is a link to a folder with a file of that name",
       [](const TempFolder& root) {
         EXPECT_TRUE(CreateRunFile(root.Wide("out/视频转语音/.qvpart5.mp3")));
       },
       [](const TempFolder& root) {
         fs::rename(root.path() / "out/视频转语音", root.path() / "moved");
         root.Write("Music/.qvpart5.mp3", "the user's");
         fs::create_directory_symlink(root.path() / "Music", root.path() / "out/视频转语音");
       },
       {"Music/.qvpart5.mp3"}},
      {"a folder further up is a link",
       [](const TempFolder& root) {
         EXPECT_TRUE(CreateRunFile(root.Wide("out/视频转语音/.qvpart5.mp3")));
       },
       [](const TempFolder& root) {
         fs::rename(root.path() / "out", root.path() / "moved");
         root.Write("Music/视频转语音/.qvpart5.mp3", "the user's");
         fs::create_directory_symlink(root.path() / "Music", root.path() / "out");
       },
       {"Music/视频转语音/.qvpart5.mp3"}},
      {"the staging file is a link to the user's file",
       [](const TempFolder& root) { EXPECT_TRUE(CreateRunFile(root.Wide("out/.qvpart5.mp3"))); },
       [](const TempFolder& root) {
         fs::remove(root.path() / "out/.qvpart5.mp3");
         root.Write("Music/mine.mp3", "the user's");
         fs::create_symlink(root.path() / "Music/mine.mp3", root.path() / "out/.qvpart5.mp3");
       },
       {"Music/mine.mp3", "out/.qvpart5.mp3"}},
      {"another file is under the staging name",
       [](const TempFolder& root) { EXPECT_TRUE(CreateRunFile(root.Wide("out/.qvpart5.mp3"))); },
       [](const TempFolder& root) {
         root.Write("Music/keep.mp3", "");
         fs::rename(root.path() / "out/.qvpart5.mp3", root.path() / "Music/moved.mp3");
         root.Write("out/.qvpart5.mp3", "the user's");
       },
       {"out/.qvpart5.mp3", "Music/moved.mp3"}},
      {"the audio's Temp folder is a link",
       [](const TempFolder& root) { EXPECT_TRUE(CreateRunFile(root.Wide("store/Temp/5.mp3"))); },
       [](const TempFolder& root) {
         fs::rename(root.path() / "store/Temp", root.path() / "moved");
         root.Write("Music/5.mp3", "the user's");
         fs::create_directory_symlink(root.path() / "Music", root.path() / "store/Temp");
       },
       {"Music/5.mp3"}},
      {"the job folder is a link to a folder with files of those names",
       [](const TempFolder& root) { EXPECT_TRUE(MakeJobFile(root, "out/tmp/5", "6.mp3")); },
       [](const TempFolder& root) {
         fs::rename(root.path() / "out/tmp/5", root.path() / "moved");
         root.Write("Music/6.mp3", "the user's");
         fs::create_directory_symlink(root.path() / "Music", root.path() / "out/tmp/5");
       },
       {"Music/6.mp3"}},
      {"the job folder is another folder with files of those names",
       [](const TempFolder& root) { EXPECT_TRUE(MakeJobFile(root, "out/tmp/5", "6.mp3")); },
       [](const TempFolder& root) {
         fs::rename(root.path() / "out/tmp/5", root.path() / "moved");
         root.Write("out/tmp/5/6.mp3", "the user's");
       },
       {"out/tmp/5/6.mp3"}},
      {"the job folder is another folder holding the very file the run made",
       [](const TempFolder& root) { EXPECT_TRUE(MakeJobFile(root, "out/tmp/5", "6.mp3")); },
       [](const TempFolder& root) {
         fs::rename(root.path() / "out/tmp/5", root.path() / "moved");
         fs::create_directories(root.path() / "out/tmp/5");
         fs::rename(root.path() / "moved/6.mp3", root.path() / "out/tmp/5/6.mp3");
       },
       {"out/tmp/5/6.mp3"}},
  };
  for (const PlaceChange& c : cases) ExpectTheUsersFilesStay(c);
}

// On a file system that gives a new file the inode of one just deleted, as ext4 does.
TEST(RunLeftovers, AUsersFileUnderTheStagingNameWithTheStagingFilesInodeStays) {
  testing_support::InodeReusingFolder disk;
  if (!disk.Ready()) GTEST_SKIP() << "no file system that reuses inodes: " << disk.Why();
  testing_support::ScopedEnv onDisk("TMPDIR", disk.Path());
  ExpectTheUsersFilesStay(
      {"a file of the user's under the staging name has the staging file's inode",
       [](const TempFolder& root) { EXPECT_TRUE(CreateRunFile(root.Wide("out/.qvpart5.mp3"))); },
       [](const TempFolder& root) {
         const fs::path staging = root.path() / "out/.qvpart5.mp3";
         struct stat made {};
         struct stat now {};
         ::lstat(staging.c_str(), &made);
         fs::remove(staging);
         root.Write("out/.qvpart5.mp3", "the user's");
         ::lstat(staging.c_str(), &now);
         EXPECT_EQ(now.st_ino, made.st_ino) << "the user's file got another inode: nothing shown";
       },
       {"out/.qvpart5.mp3"}});
}

// What a dead run left in a folder that is away for a while (a disk not plugged in, a folder
// moved away) stays recorded, each named in the log, and goes at the first start that finds it
// back.
TEST(RunLeftovers, WhatADeadRunLeftInAFolderThatIsAwayGoesOnceItIsBack) {
  TempFolder root;
  EndsItsRun ends;
  ASSERT_EQ(ExitCode(RunMakingProgram(root, Conversion(root, "6"))), 0);
  fs::rename(root.path() / "out", root.path() / "unplugged");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "the first start" : "a start that finds it away again");
    testing_support::LogCapture log;
    StartRecords(root);
    for (const char* file : {"out/tmp/6", "out/tmp/6/6.mp3", "out/.qvpart6.mp3", "out/tmp"}) {
      EXPECT_TRUE(NamedAsKept(log, root, file)) << file;
    }
    EXPECT_EQ(NamesIn(root.path() / "records", ".run").size(), 1u);
  }
  EXPECT_FALSE(fs::exists(root.path() / "store/Temp/6.mp3"));
  for (const char* file : {"unplugged/tmp/6/6.mp3", "unplugged/.qvpart6.mp3"}) {
    EXPECT_TRUE(fs::exists(root.path() / file)) << file;
  }
  fs::rename(root.path() / "unplugged", root.path() / "out");
  StartRecords(root);
  for (const std::string& file : ConversionFiles("6")) {
    EXPECT_FALSE(fs::exists(root.path() / file)) << file;
  }
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp"));
  EXPECT_TRUE(NamesIn(root.path() / "records", ".run").empty());
}

// The same for a folder that cannot be written for a while (a disk mounted read-only).
TEST(RunLeftovers, WhatADeadRunLeftInAFolderThatCannotBeWrittenGoesOnceItCanBe) {
  testing_support::SmallMount disk(1 << 20);
  if (!disk.Ready()) GTEST_SKIP() << "no disk of its own can be mounted: " << disk.Why();
  TempFolder root;
  EndsItsRun ends;
  const TempFolder& out = disk.Folder();
  ASSERT_EQ(ExitCode(RunMakingProgram(root,
                                      [&out] {
                                        return MakeJobFile(out, "tmp/7", "7.mp3") &&
                                               CreateRunFile(out.Wide(".qvpart7.mp3"));
                                      })),
            0);
  ASSERT_TRUE(disk.MakeReadOnly());
  {
    testing_support::LogCapture log;
    StartRecords(root);
    for (const char* file : {"tmp/7", "tmp/7/7.mp3", ".qvpart7.mp3"}) {
      EXPECT_TRUE(fs::exists(out.path() / file)) << file;
      EXPECT_TRUE(NamedAsKept(log, out, file)) << file;
    }
    EXPECT_EQ(NamesIn(root.path() / "records", ".run").size(), 1u);
  }
  ASSERT_TRUE(disk.MakeWritable());
  StartRecords(root);
  EXPECT_TRUE(fs::is_empty(out.path()));
  EXPECT_TRUE(NamesIn(root.path() / "records", ".run").empty());
}

// A user's empty folder exchanged in for a job folder at any moment of its removal is never
// the one removed, in a live run and at the start after a dead one. The exchange has to meet
// the moment between the check and the removal: many tries.
TEST(RunLeftovers, AFolderExchangedInForAJobFolderStays) {
  for (const bool dead : {false, true}) {
    SCOPED_TRACE(dead ? "a dead run" : "a live run");
    for (int trial = 0; trial < 40; ++trial) {
      TempFolder root;
      EndsItsRun ends;
      fs::create_directories(root.path() / "out/tmp");
      fs::create_directories(root.path() / "out/mine");
      struct stat mine {};
      ASSERT_EQ(::stat((root.path() / "out/mine").c_str(), &mine), 0);
      const auto make = [&root] { return CreateJobFolder(root.Wide("out/tmp/9")); };
      if (dead) {
        ASSERT_EQ(ExitCode(RunMakingProgram(root, make)), 0);
      } else {
        StartRecords(root);
        ASSERT_TRUE(make());
      }
      std::atomic<bool> stop{false};
      std::thread exchanging([&] {
        const std::string job = root.Utf8("out/tmp/9");
        const std::string users = root.Utf8("out/mine");
        while (!stop) {
          ::renameat2(AT_FDCWD, job.c_str(), AT_FDCWD, users.c_str(), RENAME_EXCHANGE);
        }
      });
      if (dead) {
        StartRecords(root);
      } else {
        RemoveJobFolder(root.Wide("out/tmp/9"));
      }
      stop = true;
      exchanging.join();
      bool found = false;
      for (const auto& entry : fs::recursive_directory_iterator(root.path() / "out")) {
        struct stat now {};
        found = found || (::lstat(entry.path().c_str(), &now) == 0 && now.st_ino == mine.st_ino &&
                          now.st_dev == mine.st_dev);
      }
      ASSERT_TRUE(found) << "the user's folder went, at try " << trial;
    }
  }
}

}  // namespace
