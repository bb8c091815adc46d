#include "app/AppProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/ChildReport.h"
#include "support/TempFolder.h"

namespace {

// The downloaded installer is started quietly, outlives the client it replaces, and gets none
// of the client's descriptors.
TEST(RunDownloadedInstaller, TheInstallerRunsQuietlyInASessionOfItsOwn) {
  testing_support::TempFolder folder;
  testing_support::ChildReport installer(folder.path());
  std::filesystem::rename(installer.Script(), folder.path() / "Setup.exe");
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  EXPECT_TRUE(RunDownloadedInstaller(folder.wstr() + L"/"));
  ::close(leaked);
  ASSERT_TRUE(installer.Wait());
  EXPECT_EQ(installer.descriptors, "0 1 2 3 ");
  EXPECT_EQ(installer.session, installer.pid);
  EXPECT_EQ(installer.arguments, "-q");

  EXPECT_FALSE(RunDownloadedInstaller(folder.wstr() + L"/none/"));
}

}  // namespace
