#include "base/JobFolders.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

using testing_support::TempFolder;

namespace {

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
  ASSERT_TRUE(NoteJobFolder(root.Wide("out/tmp/123")));
  ASSERT_TRUE(NoteJobFolder(root.Wide("out/tmp/456/")));
  ForgetJobFolder(root.Wide("out/tmp/456/"));
  ASSERT_TRUE(NoteJobFolder(root.Wide("alone/tmp/789/")));
  EXPECT_FALSE(NoteJobFolder(root.Wide("Documents/")));
  EXPECT_FALSE(NoteJobFolder(root.Wide("out/tmp/")));

  RemoveJobFoldersOfThisRun();
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/123"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/456/audio.mp3"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/notes.txt"));
  EXPECT_TRUE(fs::exists(root.path() / "Documents/a.txt"));
  // "tmp" goes with its last job folder.
  EXPECT_FALSE(fs::exists(root.path() / "alone/tmp"));
  EXPECT_TRUE(fs::exists(root.path() / "alone"));
}

// A program of its own that notes a job folder and makes it; it ends without its exit (as a
// killed one does), at once or once the parent closes the other end of `hold`.
pid_t RunJobProgram(const TempFolder& root, const std::string& job, int ready, const int* hold) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (hold != nullptr) ::close(hold[1]);
  StartJobFolderRecords(root.Wide("records"));
  const bool noted = NoteJobFolder(root.Wide(job));
  root.Write(job + "/audio.mp3", "copy");
  char byte = noted ? 1 : 0;
  if (ready >= 0 && ::write(ready, &byte, 1) != 1) ::_exit(2);
  if (hold != nullptr) (void)::read(hold[0], &byte, 1);
  ::_exit(noted ? 0 : 1);
}

int ExitCode(pid_t pid) {
  int status = 0;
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
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  ASSERT_EQ(ExitCode(RunJobProgram(root, "out/tmp/111", -1, nullptr)), 0);
  ASSERT_TRUE(fs::exists(root.path() / "out/tmp/111/audio.mp3"));

  StartJobFolderRecords(root.Wide("records"));
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/111"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/222/audio.mp3")) << "a running job's folder";
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/1/mine.txt"));

  ::close(hold[1]);
  EXPECT_EQ(ExitCode(running), 0);
  StartJobFolderRecords(root.Wide("records"));
  EXPECT_FALSE(fs::exists(root.path() / "out/tmp/222"));
  EXPECT_TRUE(fs::exists(root.path() / "out/tmp/1/mine.txt"));
  EXPECT_TRUE(fs::is_empty(root.path() / "records"));
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(hold[0]);
}

}  // namespace
