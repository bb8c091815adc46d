/*
 * Checks how job folders and job files are noted, forgotten and removed, against real files under
 * a temporary root. Removal happens at two moments: RemoveJobFoldersOfThisRun clears what this
 * process noted, and StartJobFolderRecords clears what ended processes left in the records folder.
 * To get such leftovers, the tests fork children that note and write files and then leave through
 * _exit, with pipes fixing the order of events. Throughout, a path must both have the right form
 * and have been noted before it may be deleted.
 */
#include "base/JobFolders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

using testing_support::TempFolder;

namespace {

// The path must be absolute and end in a folder named exactly "tmp" followed by a whole decimal
// number, with an optional minus and an optional trailing slash. A lone "-" or "12a" is no number,
// and "xtmp" is not "tmp".
TEST(JobFolders, OnlyTmpAndAJobKeyMakeAJobFolder) {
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

TEST(JobFolders, TheProgramsEndTakesItsJobFoldersAndNothingElse) {
  TempFolder root;
  root.Write("out/tmp/123/audio.mp3", "copy of the user's audio");
  root.Write("out/tmp/456/audio.mp3", "a job that ended and kept its folder");
  root.Write("out/tmp/notes.txt", "not ours");
  root.Write("Documents/a.txt", "not ours");
  root.Write("alone/tmp/789/x.ts", "part");
  ASSERT_TRUE(NoteJobFolder(root.Wide("out/tmp/123/")));
  // The same folder again without the trailing slash: noting it twice is accepted and does not
  // disturb the removal.
  ASSERT_TRUE(NoteJobFolder(root.Wide("out/tmp/123")));
  ASSERT_TRUE(NoteJobFolder(root.Wide("out/tmp/456/")));
  // Forgetting takes the folder off the list, so 456 outlives the removal below although it was
  // noted.
  ForgetJobFolder(root.Wide("out/tmp/456/"));
  ASSERT_TRUE(NoteJobFolder(root.Wide("alone/tmp/789/")));
  // A path without the job form is refused at noting, so a user's folder never gets onto the list.
  EXPECT_FALSE(NoteJobFolder(root.Wide("Documents/")));
  EXPECT_FALSE(NoteJobFolder(root.Wide("out/tmp/")));

  RemoveJobFoldersOfThisRun();
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/123"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/456/audio.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/notes.txt"));
  EXPECT_TRUE(fs::exists(root.path() / "Documents/a.txt"));
  // "tmp" goes with its last job folder.
  EXPECT_FALSE(fs::exists(root.path() / "alone/tmp"));
  // Clearing stops at "tmp": its parent stays even when nothing is left in it.
  EXPECT_TRUE(fs::exists(root.path() / "alone"));
}

// A program of its own that notes what it makes (`make` says whether all was noted); it ends
// without its exit (as a killed one does), at once or once the parent closes the other end of
// `hold`.
pid_t RunNotingProgram(const TempFolder& root, const std::function<bool()>& make, int ready,
                       const int* hold) {
  // The parent returns at once with the child's pid; everything below runs in the child only.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child inherits the write end too. If it kept this copy open, its read on hold[0] would
  // never see the end of the pipe and it would wait forever.
  if (hold != nullptr) ::close(hold[1]);
  // Each child opens the records itself, so its notes belong to its own process and not to the
  // parent.
  StartJobFolderRecords(root.Wide("records"));
  const bool noted = make();
  char byte = noted ? 1 : 0;
  // The byte tells the parent that noting and writing are done, and whether noting worked. Exit
  // code 2 sets a failed write apart from a failed note, which gives 1.
  if (ready >= 0 && ::write(ready, &byte, 1) != 1) ::_exit(2);
  // Blocks until the parent closes hold[1]; the read then returns 0 bytes, so the exit code rests
  // on `noted` and not on the byte.
  if (hold != nullptr) (void)::read(hold[0], &byte, 1);
  ::_exit(noted ? 0 : 1);
}

// One that notes a job folder and makes it.
pid_t RunJobProgram(const TempFolder& root, const std::string& job, int ready, const int* hold) {
  return RunNotingProgram(
      root,
      [&] {
        // Noted before it is made: a process killed between the two steps leaves a note without a
        // folder, not a folder that no later start would know of.
        const bool noted = NoteJobFolder(root.Wide(job));
        root.Write(job + "/audio.mp3", "copy");
        return noted;
      },
      ready, hold);
}

int ExitCode(pid_t pid) {
  int status = 0;
  // Also reaps the child, so the process is really gone on return. A child ended by a signal gives
  // -1, which no test here takes for success.
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JobFolders, TheNextStartTakesTheFoldersOfProgramsThatAreGone) {
  TempFolder root;
  root.Write("out/tmp/1/mine.txt", "a folder nobody noted");
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t running = RunJobProgram(root, "out/tmp/222", ready[1], hold);
  char byte = 0;
  // Waits until the child has noted and written folder 222; without this, the start below could
  // run before there is anything to spare.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  // This child has no hold pipe and is waited for, so its process has ended and its folder 111 is
  // left over.
  ASSERT_EQ(ExitCode(RunJobProgram(root, "out/tmp/111", -1, nullptr)), 0);
  ASSERT_TRUE(fs::exists(root.path() / "out/tmp/111/audio.mp3"));

  // Called while the first child still runs: only the ended child's folder may go. Folder 1 has a
  // valid job name but was never noted, so it stays as well.
  StartJobFolderRecords(root.Wide("records"));
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/111"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/222/audio.mp3")) << "a running job's folder";
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/1/mine.txt"));

  ::close(hold[1]);
  // Closing hold[1] let the child finish; waiting for it here makes sure that the next start finds
  // it ended.
  EXPECT_EQ(ExitCode(running), 0);
  StartJobFolderRecords(root.Wide("records"));
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/222"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/1/mine.txt"));
  // The records of both children are used up once their folders are gone, so none pile up from run
  // to run.
  EXPECT_TRUE(fs::is_empty(root.path() / "records"));
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(hold[0]);
}

// Two forms count: ".qvpart" plus a number with an optional single extension, in any absolute
// folder, and a number with an extension directly inside a folder named "Temp". So "Temp/42" fails
// for want of an extension, and "MyTemp" or a subfolder of "Temp" does not qualify.
TEST(JobFolders, OnlyStagingAndTempNamesMakeAJobFile) {
  const struct {
    const wchar_t* path;
    bool job;
  } cases[] = {
      {L"/out/.qvpart123.mp3", true},
      {L"/out/视频转音频/.qvpart-9223372036854775808.m4a", true},
      {L"/out/.qvpart55", true},
      {L"/store/Temp/-42.mp3", true},
      {L"/store/Temp/42.mp3", true},
      {L"/store/Temp/42", false},
      {L"/store/Temp/a42.mp3", false},
      {L"/store/Temp/sub/42.mp3", false},
      {L"/store/MyTemp/42.mp3", false},
      {L"/out/42.mp3", false},
      {L"/out/.qvpart.mp3", false},
      {L"/out/.qvpart12x.mp3", false},
      {L"/out/.qvpart12.mp3.bak~", false},
      {L"/out/.qvpart12.", false},
      {L"/out/会议.qvpart12.mp3", false},
      {L"out/.qvpart123.mp3", false},
      {L"/out/.qvpart123.mp3/", false},
      {L"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsJobFilePath(c.path), c.job) << c.path;
}

// One that notes job files and writes them.
pid_t RunFileProgram(const TempFolder& root, const std::vector<std::string>& files, int ready,
                     const int* hold) {
  return RunNotingProgram(
      root,
      [&] {
        bool noted = true;
        for (const std::string& file : files) {
          // The call stands left of && so that every file is noted even after an earlier one was
          // refused.
          noted = NoteJobFile(root.Wide(file)) && noted;
          root.Write(file, "part of a conversion");
        }
        return noted;
      },
      ready, hold);
}

TEST(JobFolders, TheNextStartTakesTheFilesOfProgramsThatAreGone) {
  TempFolder root;
  root.Write("out/.qvpart9.mp3", "a staging name nobody noted");
  root.Write("store/Temp/8.mp3", "a temporary name nobody noted");
  root.Write("Music/mine.mp3", "the user's own");
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t running =
      RunFileProgram(root, {"out/.qvpart3.mp3", "store/Temp/4.mp3"}, ready[1], hold);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  ASSERT_EQ(ExitCode(RunFileProgram(root, {"out/.qvpart1.mp3", "store/Temp/-2.mp3"}, -1, nullptr)),
            0);
  // A killed run's staging name that is now a link: the link may go, never what it points to.
  ASSERT_EQ(ExitCode(RunFileProgram(root, {"out/.qvpart5.mp3"}, -1, nullptr)), 0);
  // The ended child's record still holds this name, so the start below meets a link where it
  // expects a staging file. If it followed the link, Music/mine.mp3 would be lost.
  fs::remove(root.path() / "out/.qvpart5.mp3");
  fs::create_symlink(root.path() / "Music/mine.mp3", root.path() / "out/.qvpart5.mp3");

  StartJobFolderRecords(root.Wide("records"));
  EXPECT_FALSE(fs::exists(root.path() / "out/.qvpart1.mp3"));
  EXPECT_FALSE(fs::exists(root.path() / "store/Temp/-2.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/.qvpart3.mp3")) << "a running job's file";
  EXPECT_TRUE(fs::exists(root.path() / "store/Temp/4.mp3")) << "a running job's file";
  // This file and Temp/8.mp3 have valid job names but stand in no record: the name alone never
  // leads to deletion.
  EXPECT_TRUE(fs::exists(root.path() / "out/.qvpart9.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "store/Temp/8.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "Music/mine.mp3"));

  ::close(hold[1]);
  EXPECT_EQ(ExitCode(running), 0);
  StartJobFolderRecords(root.Wide("records"));
  EXPECT_FALSE(fs::exists(root.path() / "out/.qvpart3.mp3"));
  EXPECT_FALSE(fs::exists(root.path() / "store/Temp/4.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "Music/mine.mp3"));
  EXPECT_TRUE(fs::is_empty(root.path() / "records"));
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(hold[0]);
}

TEST(JobFolders, TheProgramsEndTakesItsJobFilesButNotThoseItForgot) {
  TempFolder root;
  StartJobFolderRecords(root.Wide("records"));
  root.Write("out/.qvpart7.mp3", "a stopped conversion's part");
  root.Write("out/.qvpart6.mp3", "renamed by its job a moment later");
  ASSERT_TRUE(NoteJobFile(root.Wide("out/.qvpart7.mp3")));
  ASSERT_TRUE(NoteJobFile(root.Wide("out/.qvpart6.mp3")));
  // A job forgets its file once the name is no longer its to delete; otherwise the end of the
  // program would take a finished result.
  ForgetJobFile(root.Wide("out/.qvpart6.mp3"));
  EXPECT_FALSE(NoteJobFile(root.Wide("out/mine.mp3")));
  // The notes are on disk while the program runs, which is what lets a later start find them after
  // a kill.
  EXPECT_FALSE(fs::is_empty(root.path() / "records"));

  RemoveJobFoldersOfThisRun();
  EXPECT_FALSE(fs::exists(root.path() / "out/.qvpart7.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/.qvpart6.mp3"));
  EXPECT_TRUE(fs::is_empty(root.path() / "records"));
}

}  // namespace
