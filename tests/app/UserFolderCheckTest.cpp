// The start's look at the per-user folder, which holds the settings, the login and the logs.
#include "app/AppProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/FolderContents.h"
#include "support/TempFolder.h"

namespace {

using testing_support::FolderContents;
using testing_support::TempFolder;

TEST(UserFolderCheck, AWritableFolderKeepsWhatItHoldsAndAnUnwritableOneIsNamed) {
  TempFolder folder;
  testing_support::PutFilesNamedAsWriteProbes(folder);
  folder.Write("blocked", "a file where a folder should be");
  // Taken once every file is in place, so both later comparisons fail if the check alters, removes
  // or leaves behind anything.
  const auto held = FolderContents(folder.path());
  EXPECT_EQ(CheckUserFolderWritable(folder.wstr()), L"");
  EXPECT_EQ(FolderContents(folder.path()), held);

  // "blocked" is a regular file, so no folder can be made beneath it whatever the permissions,
  // even for the super-user. The message has to quote the path it was given.
  const std::wstring blocked = folder.Wide("blocked/data");
  const std::wstring told = CheckUserFolderWritable(blocked);
  EXPECT_NE(told.find(blocked), std::wstring::npos);
  EXPECT_NE(told.find(L"无法写入"), std::wstring::npos);
  EXPECT_EQ(FolderContents(folder.path()), held);
  EXPECT_NE(CheckUserFolderWritable(L"").find(L"无法确定用户数据文件夹"), std::wstring::npos);
}

}  // namespace
