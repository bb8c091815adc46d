#include "base/RunLeftovers.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/FileUtil.h"
#include "base/MadeFiles.h"
#include "support/InodeReusingFolder.h"
#include "support/LogCapture.h"
#include "support/SmallMount.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

using testing_support::TempFolder;

namespace {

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
  for (const wchar_t* name : {L".qvpart.mp3", L".qvpart12x.mp3", L".qvpart12.mp3.bak~",
                              L".qvpart12.", L"会议.qvpart12.mp3", L"qvpart12.mp3", L"12.mp3", L"",
                              L".qvpart12345678901234567890.mp3"}) {
    EXPECT_FALSE(IsStagingFileName(name)) << name;
  }
}

// The records and the store's "Temp" of a test's runs, all inside `root`.
void StartRecords(const TempFolder& root) {
  fs::create_directories(root.path() / "store/Temp");
  StartRunRecords(root.Wide("records"), root.Wide("store/Temp"));
  SweepLeftoversOfDeadRuns();
}

// The runs a test made in this process end, so that the next test starts from nothing.
struct EndsItsRun {
  ~EndsItsRun() { RemoveWhatThisRunLeft(); }
};

// Makes a job folder and a file in it, as a job does.
bool MakeJobFile(const TempFolder& root, const std::string& folder, const std::string& file) {
  return CreateJobFolder(root.Wide(folder)) && CreateRunFile(root.Wide(folder + "/" + file));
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

// A forked program of a test: it ends with the test whatever happens, killed and reaped when
// the test leaves it running (an assertion returned early), and killed by the kernel should the
// test program itself die.
class Forked {
 public:
  // Runs `body` in a child, which then ends with the body's exit code.
  explicit Forked(const std::function<int()>& body) {
    const pid_t parent = ::getpid();
    _pid = ::fork();
    if (_pid != 0) return;
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(3);
    ::_exit(body());
  }
  Forked(Forked&& other) noexcept : _pid(std::exchange(other._pid, -1)) {}
  Forked& operator=(Forked&&) = delete;
  ~Forked() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
  }
  // Its exit code once it has ended; -1 when a signal ended it.
  int Exit() {
    int status = 0;
    const bool reaped = _pid > 0 && ::waitpid(_pid, &status, 0) == _pid;
    _pid = -1;
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    if (_pid > 0) ::kill(_pid, SIGKILL);
    Exit();
  }

 private:
  pid_t _pid = -1;
};

// A program of its own that makes files and folders (`make` says whether all were made); it
// ends without its exit (as a killed one does), at once or once the parent closes the other end
// of `hold`.
Forked RunMakingProgram(const TempFolder& root, const std::function<bool()>& make, int ready = -1,
                        const int* hold = nullptr) {
  return Forked([&] {
    if (hold != nullptr) ::close(hold[1]);
    StartRecords(root);
    const bool made = make();
    char byte = made ? 1 : 0;
    if (ready >= 0 && ::write(ready, &byte, 1) != 1) return 2;
    if (hold != nullptr) (void)::read(hold[0], &byte, 1);
    return made ? 0 : 1;
  });
}

int ExitCode(Forked program) { return program.Exit(); }

// What a conversion makes: a job folder with a copy, FFmpeg's staging file beside the output,
// the video's audio in "Temp".
std::function<bool()> Conversion(const TempFolder& root, const std::string& n) {
  return [&root, n] {
    const bool made = MakeJobFile(root, "out/tmp/" + n, n + ".mp3") &&
                      CreateRunFile(root.Wide("out/.qvpart" + n + ".mp3")) &&
                      CreateRunFile(root.Wide("store/Temp/" + n + ".mp3"));
    for (const std::string& file : {"out/tmp/" + n + "/" + n + ".mp3", "out/.qvpart" + n + ".mp3",
                                    "store/Temp/" + n + ".mp3"}) {
      root.Write(file, "part of a conversion");
    }
    return made;
  };
}

std::vector<std::string> ConversionFiles(const std::string& n) {
  return {"out/tmp/" + n, "out/.qvpart" + n + ".mp3", "store/Temp/" + n + ".mp3"};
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
std::string Entry(char kind, const fs::path& path, const std::string& written = {}) {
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
std::string EntryWithoutBirth(char kind, const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return std::string(1, kind) + " " + std::to_string(info.st_dev) + " " +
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
             kHeader + Entry('d', p / "victim/tmp/42") + Entry('f', p / "Documents/Temp/2024.pdf") +
                 Entry('f', p / "Documents/Temp/2025.mp3") +
                 Entry('f', p / "victim2/.qvpart7", (p / "x/../victim2/.qvpart7").string()) +
                 Entry('f', p / "victim3/.qvpart8.mp3", "victim3/.qvpart8.mp3") + "f 12x 34 " +
                 (p / "victim4/.qvpart9.mp3").string() + '\0' +
                 // Cut off in the middle of an entry.
                 Entry('f', p / "victim5/.qvpart10.mp3").substr(0, 12));
  // Damaged: no record of this program; too large for any run's.
  root.Write("records/b.run", Entry('f', p / "victim4/.qvpart9.mp3"));
  root.Write("records/c.run",
             kHeader + Entry('f', p / "victim5/.qvpart10.mp3") + std::string(2 << 20, '\0'));
  // Of the earlier form: device and inode cannot tell the file from one made later.
  root.Write("records/d.run",
             "qv run record 1\n" + EntryWithoutBirth('f', p / "victim6/.qvpart11.mp3"));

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

std::vector<std::string> NamesIn(const fs::path& folder, const std::string& end) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
      names.push_back(name);
  }
  return names;
}

// Whether the log names the file in `root` as kept.
bool NamedAsKept(testing_support::LogCapture& log, const TempFolder& root,
                 const std::string& file) {
  return log.Count(L"kept " + root.Wide(file)) >= 1;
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
