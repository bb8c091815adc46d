/*
 * Starts a reporting script renamed to Setup.exe, checks the session, pid and arguments it reports
 * back, then expects false for a folder that does not exist.
 */
#include "app/AppProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ChildReport.h"
#include "support/TempFolder.h"

namespace {

// The downloaded installer is started quietly and outlives the client it replaces.
TEST(RunDownloadedInstaller, TheInstallerRunsQuietlyInASessionOfItsOwn) {
  testing_support::TempFolder folder;
  testing_support::ChildReport installer(folder.path());
  std::filesystem::rename(installer.Script(), folder.path() / "Setup.exe");
  EXPECT_TRUE(RunDownloadedInstaller(folder.wstr() + L"/"));
  ASSERT_TRUE(installer.Wait());
  // A session id equal to the process's own pid means it leads that session.
  EXPECT_EQ(installer.session, installer.pid);
  EXPECT_EQ(installer.arguments, "-q");

  EXPECT_FALSE(RunDownloadedInstaller(folder.wstr() + L"/none/"));
}

}  // namespace
