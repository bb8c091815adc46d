#include "media/FFmpegPaths.h"

#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/RunLeftovers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using testing_support::TempFolder;

TEST(FFmpegPaths, FreshNumbersDiffer) {
  std::set<int64_t> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(NewFreshNumber());
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_EQ(NewFreshNumberW().find_first_not_of(L"-0123456789"), std::wstring::npos);
}

TEST(FFmpegPaths, PrepareOutputFileDeletesTheFileAndMakesItsFolder) {
  TempFolder folder;
  folder.Write("old.mp3", "old");
  EXPECT_TRUE(PrepareOutputFile(folder.Wide("old.mp3")));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "old.mp3"));
  EXPECT_TRUE(PrepareOutputFile(folder.Wide("a/b/new.mp3")));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "a/b"));
  EXPECT_FALSE(PrepareOutputFile(L"bare-name.mp3"));
}

TEST(FFmpegPaths, EachJobHasItsOwnTemporaryFolderBesideTheOutput) {
  TempFolder folder;
  const std::wstring output = folder.Wide("out.mp4");
  std::wstring first;
  std::wstring second;
  ASSERT_TRUE(MakeTmpFileBeside(L".wav", first, output, L"111"));
  ASSERT_TRUE(MakeTmpFileBeside(L".wav", second, output, L"222"));
  EXPECT_EQ(first.rfind(folder.Wide("tmp/111/"), 0), 0u);
  EXPECT_EQ(first.substr(first.size() - 4), L".wav");
  const std::filesystem::path secondFile = platform::WideToUtf8String(second);
  testing_support::WriteBytes(secondFile, "in use");

  // The first job ends and cleans up: the second job's file survives, and so does "tmp".
  ASSERT_TRUE(DeleteTmpFolderBeside(output, L"111"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "tmp/111"));
  EXPECT_EQ(testing_support::ReadBytes(secondFile), "in use");
  ASSERT_TRUE(DeleteTmpFolderBeside(output, L"222"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "tmp"));

  // A key that would leave the folder is refused.
  std::wstring out;
  for (const wchar_t* key : {L"", L"..", L".", L"a/b"}) {
    EXPECT_FALSE(MakeTmpFileBeside(L".wav", out, output, key)) << key;
    EXPECT_FALSE(DeleteTmpFolderBeside(output, key)) << key;
  }
  EXPECT_TRUE(std::filesystem::exists(folder.path()));
  EXPECT_FALSE(MakeTmpFileBeside(L".wav", out, L"bare.mp4", L"1"));
}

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
  FFMpegFuncTask unused(3, "1", "", "{}", noPost);
  EXPECT_TRUE(DeleteTmpFolderBeside(output, unused));
  EXPECT_TRUE(std::filesystem::exists(platform::WideToUtf8String(b)));
}

TEST(FFmpegPaths, SameFileFollowsLinks) {
  TempFolder folder;
  folder.Write("a", "1");
  folder.Write("b", "1");
  std::filesystem::create_symlink(folder.path() / "a", folder.path() / "l");
  std::filesystem::create_hard_link(folder.path() / "a", folder.path() / "h");
  EXPECT_TRUE(IsSameFile(folder.Wide("a"), folder.Wide("l")));
  EXPECT_TRUE(IsSameFile(folder.Wide("a"), folder.Wide("h")));
  EXPECT_FALSE(IsSameFile(folder.Wide("a"), folder.Wide("b")));
  EXPECT_FALSE(IsSameFile(folder.Wide("a"), folder.Wide("missing")));
}

// Only a name of the run's shape right in the store's Temp makes a file the run's (it goes at
// the run's end): the user's names there and the same names elsewhere stay the user's.
TEST(FFmpegPaths, OnlyTheRunsNamesRightInTheStoresTempAreTheRuns) {
  TempFolder home;
  const testing_support::ScopedEnv homeEnv("HOME", home.str());
  const testing_support::ScopedEnv dataEnv("XDG_DATA_HOME", home.str());
  ASSERT_TRUE(SetStorePath(home.Wide("store")));
  const std::wstring temp = MakeStoreTempDir();
  std::filesystem::create_directories(home.path() / "Music/Temp/sub");
  const std::wstring digest = L"0123456789abcdef0123456789abcdef";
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
    EXPECT_EQ(IsStoreTempFile(c.path), c.runs) << platform::WideToUtf8String(c.path);
  }
  RemoveWhatThisRunLeft();
}

TEST(FFmpegPaths, StagingReplacesTheOutputOnlyOnCommit) {
  TempFolder folder;
  folder.Write("out.mp4", "previous");
  {
    OutputStaging staging(folder.Wide("out.mp4"));
    EXPECT_EQ(staging.Path().substr(staging.Path().size() - 4), L".mp4");
    testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "half");
    // Dropped without a commit: a failed run.
  }
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "out.mp4"), "previous");
  {
    OutputStaging staging(folder.Wide("out.mp4"));
    EXPECT_FALSE(staging.Commit());  // nothing written
    testing_support::WriteBytes(platform::WideToUtf8String(staging.Path()), "new");
    EXPECT_TRUE(staging.Commit());
  }
  EXPECT_EQ(testing_support::ReadBytes(folder.path() / "out.mp4"), "new");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
