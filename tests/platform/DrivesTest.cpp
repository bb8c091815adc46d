#include "platform/Drives.h"

#include <gtest/gtest.h>

#include <set>

#include "support/TempFolder.h"

namespace {

using platform::FixedDriveRoots;
using platform::MountEntry;
using platform::ParseMounts;

TEST(DrivesTest, ParsesTheMountTableWithEscapes) {
  const auto mounts = ParseMounts(
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "/dev/sdb1 /mnt/My\\040Disk ntfs3 rw 0 0\n"
      "broken-line\n");
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/My Disk");
  EXPECT_EQ(mounts[1].fileSystem, "ntfs3");
}

TEST(DrivesTest, FixedMountsAreLocalBlockFileSystemsNotOnRemovableMedia) {
  struct Case {
    const char* mountPoint;
    const char* fileSystem;
    bool fixed;
  };
  const Case cases[] = {
      {"/", "ext4", true},
      {"/data", "xfs", true},
      {"/win", "ntfs3", true},
      {"/proc", "proc", false},
      {"/tmp", "tmpfs", false},
      {"/", "overlay", false},
      {"/net", "nfs4", false},
      {"/media/u/STICK", "vfat", false},
      {"/run/media/u/X", "exfat", false},
      {"/mediastore", "ext4", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::IsFixedMount({"/dev/x", c.mountPoint, c.fileSystem}), c.fixed)
        << c.mountPoint << " " << c.fileSystem;
  }
}

TEST(DrivesTest, RootsAreHomeFirstThenWritableMountPointsOfOtherDevices) {
  testing_support::TempFolder a;
  testing_support::TempFolder b;
  testing_support::TempFolder c;
  const std::vector<MountEntry> mounts = {
      {"/dev/sda1", "/", "ext4"},      {"/dev/sda2", a.str(), "ext4"},  // writable
      {"/dev/sda2", b.str(), "ext4"},                                   // the same device again
      {"/dev/sdc1", c.str(), "btrfs"},                                  // not writable
      {"tmpfs", "/run", "tmpfs"},
  };
  const std::set<std::string> writable = {a.str(), b.str()};
  const auto roots = FixedDriveRoots(mounts, L"/home/u",
                                     [&](const std::string& p) { return writable.count(p) > 0; });
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], L"/home/u");
  EXPECT_EQ(roots[1], a.wstr());
}

TEST(DrivesTest, TheMountOfAPathIsTheLongestFolderPrefix) {
  const std::vector<MountEntry> mounts = {
      {"a", "/", "ext4"}, {"b", "/data", "xfs"}, {"c", "/data/x", "btrfs"}};
  struct Case {
    const char* path;
    const char* device;
  };
  const Case cases[] = {{"/data/x/y", "c"}, {"/data/xy", "b"}, {"/data", "b"}, {"/home", "a"}};
  for (const Case& c : cases) {
    const MountEntry* mount = platform::MountOfPath(mounts, c.path);
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->device, c.device) << c.path;
  }
  EXPECT_EQ(platform::MountOfPath(mounts, "relative"), nullptr);
}

TEST(DrivesTest, LiveQueriesAnswerForTheHomeFolder) {
  testing_support::TempFolder home;
  testing_support::ScopedEnv env("HOME", home.str());
  EXPECT_EQ(platform::GetSystemDriveRoot(), home.wstr());
  EXPECT_EQ(platform::ListFixedDrives().front(), home.wstr());
  EXPECT_TRUE(platform::PathIsOnFixedDrive(home.wstr() + L"/qvdxVuzad"));
  EXPECT_FALSE(platform::PathIsOnFixedDrive(L"/no/such/drive/qvdxVuzad"));
  EXPECT_FALSE(platform::GetFileSystemName(home.wstr()).empty());
  EXPECT_EQ(platform::GetFileSystemName(L""), L"");
  EXPECT_EQ(platform::GetFreeSpaceMB(L"/no/such/folder"), 0u);
}

}  // namespace
