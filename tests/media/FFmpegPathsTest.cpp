/*
 * Checks where a job puts its files and what it leaves behind, using real files in a temporary
 * folder. Intermediate files go to tmp/<key>/ beside the output, so that jobs sharing an output
 * folder can clean up independently. The output itself is written under a staging path and takes
 * its final name only on Commit, which moves on to a numbered name if something already stands
 * there. The tests therefore look at the surviving bytes as well as at the return values.
 */
#include "media/FFmpegPaths.h"

#include "Task/FFMpegFuncTask.h"
#include "base/FileUtil.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_support::TempFolder;

TEST(FFmpegPaths, FreshNumbersDiffer) {
  std::set<int64_t> seen;
  // The numbers are drawn back to back, so a clock reading alone could repeat and fail this.
  for (int i = 0; i < 1000; ++i) seen.insert(NewFreshNumber());
  EXPECT_EQ(seen.size(), 1000u);
  // The minus sign is allowed because the number is a signed 64-bit value.
  EXPECT_EQ(NewFreshNumberW().find_first_not_of(L"-0123456789"), std::wstring::npos);
}

// A file under the output's name was put there by somebody else while the job waited: it stays.
TEST(FFmpegPaths, MakeFolderOfMakesTheFolderAndKeepsWhatIsUnderTheName) {
  TempFolder folder;
  folder.Write("old.mp3", "somebody's");
  EXPECT_TRUE(MakeFolderOf(folder.Wide("old.mp3")));
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "old.mp3"), "somebody's");
  EXPECT_TRUE(MakeFolderOf(folder.Wide("a/b/new.mp3")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a/b"));
  // A bare name has no folder part, so there is nothing to make and the call reports false.
  EXPECT_FALSE(MakeFolderOf(L"bare-name.mp3"));
}

TEST(FFmpegPaths, EachJobHasItsOwnTemporaryFolderBesideTheOutput) {
  TempFolder folder;
  const std::wstring output = folder.Wide("out.mp4");
  std::wstring first;
  std::wstring second;
  ASSERT_TRUE(MakeTmpFileBeside(L".wav", first, output, L"111"));
  ASSERT_TRUE(MakeTmpFileBeside(L".wav", second, output, L"222"));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(first.rfind(folder.Wide("tmp/111/"), 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 4), L".wav");
  const std::filesystem::path secondFile = platform::WideToUtf8String(second);
  testing_support::WriteBytes(secondFile, "in use");

  // The first job ends and cleans up: the second job's file survives, and so does "tmp".
  ASSERT_TRUE(DeleteTmpFolderBeside(output, L"111"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "tmp/111"));
  EXPECT_EQ(testing_support::ReadBytes(secondFile), "in use");
  ASSERT_TRUE(DeleteTmpFolderBeside(output, L"222"));
  // The shared "tmp" goes only with the last job folder in it. Removing it earlier would take the
  // second job's file along.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "tmp"));

  // A key that would leave the folder is refused.
  std::wstring out;
  // An empty key or "." would mean "tmp" itself, ".." the output's own folder, and a slash a
  // deeper path. Deleting by such a key could remove other jobs' files or the output.
  for (const wchar_t* key : {L"", L"..", L".", L"a/b"}) {
    EXPECT_FALSE(MakeTmpFileBeside(L".wav", out, output, key)) << key;
    EXPECT_FALSE(DeleteTmpFolderBeside(output, key)) << key;
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path()));
  EXPECT_FALSE(MakeTmpFileBeside(L".wav", out, L"bare.mp4", L"1"));
}

// Both tasks are built from the same arguments, so only the job key of each can keep their folders
// apart. One task keeps its key between calls, which is why its two files share a folder.
TEST(FFmpegPaths, TwoTasksWritingBesideOneOutputKeepApart) {
  TempFolder folder;
  const std::wstring output = folder.Wide("out.mp4");
  auto noPost = [](const std::shared_ptr<FFMpegFuncMsg>&) {};
  FFMpegFuncTask first(3, "1", "", "{}", noPost);
  FFMpegFuncTask second(3, "1", "", "{}", noPost);
  std::wstring a;
  std::wstring b;
  std::wstring a2;
  ASSERT_TRUE(MakeTmpFileBeside(L".ts", a, output, first));
  ASSERT_TRUE(MakeTmpFileBeside(L".ts", b, output, second));
  ASSERT_TRUE(MakeTmpFileBeside(L".ts", a2, output, first));
  EXPECT_NE(first._jobKey, second._jobKey);
  EXPECT_EQ(a.substr(0, a.rfind(L'/')), a2.substr(0, a2.rfind(L'/')));
  testing_support::WriteBytes(platform::WideToUtf8String(b), "part");
  ASSERT_TRUE(DeleteTmpFolderBeside(output, first));
  EXPECT_EQ(testing_support::ReadBytes(platform::WideToUtf8String(b)), "part");
  // A task that made no temporary file can still clean up: the call succeeds and leaves the other
  // task's file alone.
  FFMpegFuncTask unused(3, "1", "", "{}", noPost);
  EXPECT_TRUE(DeleteTmpFolderBeside(output, unused));
  EXPECT_TRUE(std::filesystem::exists(platform::WideToUtf8String(b)));
}

TEST(FFmpegPaths, StagingTakesTheOutputsNameOnlyOnCommit) {
  TempFolder folder;
  folder.Write("out.mp4", "previous");
  {
    OutputStaging staging(folder.Wide("out.mp4"));
    // The staging path keeps the output's extension, from which FFmpeg picks the container format.
    EXPECT_EQ(staging.Path().substr(staging.Path().size() - 4), L".mp4");
    testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "half");
    // Dropped without a commit: a failed run.
  }
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "out.mp4"), "previous");
  // The name must be free again, or the commit below would move on to a numbered one.
  std::filesystem::remove(folder.path() / "out.mp4");
  {
    OutputStaging staging(folder.Wide("out.mp4"));
    // Nothing has been written yet, so the commit fails with error 0, which tells this from a
    // failed system call. The same staging can still commit once its file exists.
    const platform::RenameResult nothing = staging.Commit();
    EXPECT_FALSE(nothing);
    EXPECT_EQ(nothing.kind, platform::RenameResult::Kind::kFailed);
    EXPECT_EQ(nothing.error, 0);
    testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "new");
    EXPECT_TRUE(staging.Commit());
    EXPECT_EQ(staging.Output(), folder.Wide("out.mp4"));
  }
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "out.mp4"), "new");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  // Only the output is left: neither the dropped half file nor the committed staging path remains.
  EXPECT_EQ(entries, 1u);
}

// The job's start found the output's name free (or cleared it): whatever stands there when the
// job ends was put there while it ran, by somebody else, and keeps its bytes. The output takes
// the next free name, numbered as the start numbers a taken one.
TEST(FFmpegPaths, ACommitNeverReplacesWhatWasPutUnderTheOutputsName) {
  // Names near the file system's 255 bytes: the numbered one is fitted as the start fits a
  // name, with room left for the speech's side file.
  const std::string a246(246, 'a');
  // With "(2).mp3" behind them, 239 letters make 246 bytes. One more digit costs one more letter,
  // so "(10).mp3" follows only 238.
  const std::string a239(239, 'a');
  std::string chinese82;
  std::string chinese79;
  // The first 79 characters go to one string and the last 3 to the other, which is then completed
  // to 82. Each takes 3 bytes in UTF-8, so 79 of them with "(2).mp3" make 244 bytes and an 80th
  // would make 247. Shortening must stop between whole characters.
  for (int i = 0; i < 82; ++i) (i < 79 ? chinese79 : chinese82) += "语";
  chinese82 = chinese79 + chinese82;
  const struct {
    const char* name;
    std::string output;
    std::vector<std::string> taken;  // put there while the job ran
    std::string written;             // where the output goes
  } cases[] = {
      {"a free name", "third_1.mp3", {}, "third_1.mp3"},
      {"a file put there", "third_1.mp3", {"third_1.mp3"}, "third_1(2).mp3"},
      {"an empty file put there", "third_1.mp3", {"third_1.mp3"}, "third_1(2).mp3"},
      {"the next name taken too",
       "third_1.mp3",
       {"third_1.mp3", "third_1(2).mp3"},
       "third_1(3).mp3"},
      {"a name numbered at the start", "third_1(2).mp3", {"third_1(2).mp3"}, "third_1(3).mp3"},
      {"a name without extension", "third", {"third"}, "third(2)"},
      {"a folder put there", "third_1.mp3", {"third_1.mp3/"}, "third_1(2).mp3"},
      {"a taken name of 250 bytes", a246 + ".mp3", {a246 + ".mp3"}, a239 + "(2).mp3"},
      {"a taken name of 254 bytes", a246 + "bcde.mp3", {a246 + "bcde.mp3"}, a239 + "(2).mp3"},
      {"a taken name of 250 bytes in Chinese",
       chinese82 + ".mp3",
       {chinese82 + ".mp3"},
       chinese79 + "(2).mp3"},
      {"a numbered name that grows a digit",
       a239 + "(9).mp3",
       {a239 + "(9).mp3"},
       a239.substr(1) + "(10).mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    OutputStaging staging(folder.Wide(c.output));
    // The staging is created and filled while the output's name is still free. The rival files
    // come afterwards, as they would during a running job.
    testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "the conversion");
    // The case's name decides the contents, so renaming the "an empty" case would change what it
    // tests. An empty file counts as taken too.
    const std::string bytes = std::string(c.name).starts_with("an empty") ? "" : "a watcher's";
    for (const std::string& name : c.taken) {
      // A trailing slash in the table marks a folder, which blocks the name just as a file does.
      if (name.ends_with('/')) {
        std::filesystem::create_directory(folder.path() / name);
      } else {
        folder.Write(name, bytes);
      }
    }
    ASSERT_TRUE(staging.Commit());
    // After the commit, Output() gives the name really taken, so callers must ask again and not
    // reuse the one they passed in.
    EXPECT_EQ(staging.Output(), folder.Wide(c.written));
    EXPECT_LE(c.written.size(), kMaxMadeUpNameBytes);
    EXPECT_EQ(testing_support::ReadBytes(folder.path() / c.written), "the conversion");
    for (const std::string& name : c.taken) {
      if (!name.ends_with('/')) {
        EXPECT_EQ(testing_support::ReadBytes(folder.path() / name), bytes);
      }
    }
    // The staging object is still alive here, so it is the commit that moved the file away, not
    // the destructor's cleanup.
    EXPECT_FALSE(std::filesystem::exists(platform::WideToUtf8String(staging.Path())));
  }
}

}  // namespace
