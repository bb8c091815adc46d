/*
 * Checks how drive answers are derived from Linux mount tables. Text in the mount table format
 * becomes a list of MountEntry values, and from that list come the fixed root folders and the
 * mount that a path lies on. CDriveTable gives the same kind of answers from one object, which
 * takes the mounted entries and the configured ones separately. Hand-written entries and lambdas
 * for writability and free space keep those results independent of the machine. The last test asks
 * the running system instead, with HOME pointed at a temporary folder.
 */
#include "platform/Drives.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/DriveTable.h"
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
  // Three lines give two entries, because a line without a mount point is dropped. The table
  // writes a blank inside a path as the octal escape \040, which is 32, the space character.
  ASSERT_EQ(mounts.size(), 2u);
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/My Disk");
  EXPECT_EQ(mounts[1].fileSystem, "ntfs3");
}

TEST(DrivesTest, ParsesTheConfiguredMountsWithTabsAndComments) {
  const auto mounts = ParseMounts(
      "# /etc/fstab: static file system information.\n"
      "UUID=1234\t/\text4\terrors=remount-ro 0 1\n"
      "  # indented comment\n"
      "\n"
      "/dev/sdb1   /mnt/My\\040Data   xfs  defaults  0  2\n"
      "/swapfile none swap sw 0 0\n");
  // Of the six lines, the two comments and the blank one are skipped. The swap line stays, with
  // "none" as its mount point, so a caller can't take every entry for a folder.
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].device, "UUID=1234");
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[1].mountPoint, "/mnt/My Data");
  EXPECT_EQ(mounts[1].fileSystem, "xfs");
  EXPECT_EQ(mounts[2].mountPoint, "none");
}

TEST(DrivesTest, FixedMountsAreLocalBlockFileSystemsNotOnRemovableMedia) {
  struct Case {
    const char* mountPoint;
    const char* fileSystem;
    bool fixed;
  };
  // "/" appears twice because the file system alone can decide: ext4 is fixed, overlay is not.
  // "/mediastore" guards the folder boundary, since a plain text prefix test for "/media" would
  // wrongly rule it out.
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
  // "/" is absent from this set, so it is refused as a root even though it is a fixed ext4 mount.
  const std::set<std::string> writable = {a.str(), b.str()};
  const auto roots = FixedDriveRoots(mounts, L"/home/u",
                                     [&](const std::string& p) { return writable.count(p) > 0; });
  // Five mounts leave one root besides home: b is writable but repeats the device of a, c is not
  // writable, and tmpfs is no fixed file system.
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
  // "/data/xy" starts with the characters of "/data/x" but does not lie inside it, so the next
  // shorter match, "/data" on device b, wins.
  const Case cases[] = {{"/data/x/y", "c"}, {"/data/xy", "b"}, {"/data", "b"}, {"/home", "a"}};
  for (const Case& c : cases) {
    const MountEntry* mount = platform::MountOfPath(mounts, c.path);
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->device, c.device) << c.path;
  }
  // Even a mount at "/" does not cover a relative path, so callers must be ready for null.
  EXPECT_EQ(platform::MountOfPath(mounts, "relative"), nullptr);
}

TEST(DrivesTest, APathsFileSystemIsMountedWhenTheMountMeantForItIs) {
  const std::vector<MountEntry> mounted = {{"/dev/sda1", "/", "ext4"},
                                           {"/dev/sdb1", "/mnt/data", "xfs"},
                                           {"tmpfs", "/run", "tmpfs"},
                                           {"/dev/sdc1", "/media/u/STICK", "vfat"}};
  const std::vector<MountEntry> configured = {{"UUID=a", "/", "ext4"},
                                              {"UUID=b", "/mnt/data", "xfs"},
                                              {"UUID=c", "/mnt/backup", "ext4"},
                                              {"/swapfile", "none", "swap"}};
  // Every folder counts as writable and free space is zero, so the answers below rest on the two
  // mount lists.
  const platform::CDriveTable drives(
      mounted, configured, L"/home/u", [](const std::string&) { return true; },
      [](const std::wstring&) { return uint64_t{0}; });
  struct Case {
    const wchar_t* path;
    bool mounted;
  };
  // Falling back to "/" is right for "/srv/elsewhere" but not for "/mnt/backup": that folder has a
  // configured mount of its own, which is not among the mounted ones, so data written there would
  // land on the root disk. Folders under "/media" and "/run/media" have no configured entry to
  // tell this by, so there "/" is never enough and a mounted stick must match.
  const Case cases[] = {
      {L"/", true},
      {L"/home/u/qvdxVuzad/not/made/yet", true},
      {L"/srv/elsewhere/on/the/root", true},
      {L"/mnt/data/qvdxVuzad", true},
      {L"/mnt/data", true},
      {L"/mnt/backup/qvdxVuzad", false},  // configured but not mounted now
      {L"/mnt/backupx/qvdxVuzad", true},
      {L"/media/u/STICK/qvdxVuzad", true},
      {L"/media/u/GONE/qvdxVuzad", false},  // a stick taken away leaves only /media/u
      {L"/run/media/u/GONE/x", false},
      {L"/media", false},
      {L"relative/path", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drives.FileSystemIsMounted(c.path), c.mounted) << c.path;
  }
}

TEST(DrivesTest, TheTableAnswersTheChoicesQuestions) {
  const std::vector<MountEntry> mounted = {{"/dev/sda1", "/", "ext4"},
                                           {"/dev/sdb1", "/mnt/data", "xfs"},
                                           {"/dev/sdb1", "/srv/again", "xfs"},
                                           {"/dev/sdc1", "/mnt/ro", "ext4"}};
  const platform::CDriveTable drives(
      mounted, {}, L"/home/u", [](const std::string& p) { return p != "/mnt/ro"; },
      [](const std::wstring& p) { return p == L"/mnt/data" ? uint64_t{777} : uint64_t{1}; });
  EXPECT_EQ(drives.SystemRoot(), L"/home/u");
  // "/srv/again" repeats the device of "/mnt/data" and "/mnt/ro" fails the writable check. "/" is
  // not listed either, although it passes that check; home stands for its device.
  EXPECT_EQ(drives.Roots(), (std::vector<std::wstring>{L"/home/u", L"/mnt/data"}));
  EXPECT_EQ(drives.FileSystemName(L"/mnt/data/x"), L"xfs");
  EXPECT_EQ(drives.FileSystemName(L"/home/u"), L"ext4");
  EXPECT_EQ(drives.FileSystemName(L""), L"");
  EXPECT_EQ(drives.FreeSpaceMB(L"/mnt/data"), 777u);
  EXPECT_TRUE(drives.IsOnFixedDrive(L"/home/u/a"));
  EXPECT_TRUE(drives.IsOnFixedDrive(L"/mnt/data/b"));
  // Being on a fixed drive means lying under one of the roots, not merely on a fixed mount:
  // "/mnt/ro" is ext4 but no root. "/home/user2" only shares its first characters with "/home/u".
  EXPECT_FALSE(drives.IsOnFixedDrive(L"/mnt/ro/c"));
  EXPECT_FALSE(drives.IsOnFixedDrive(L"/home/user2"));
}

TEST(DrivesTest, LiveQueriesAnswerForTheHomeFolder) {
  testing_support::TempFolder home;
  // Must come before the first query, which takes the home folder from HOME.
  testing_support::ScopedEnv env("HOME", home.str());
  EXPECT_EQ(platform::GetSystemDriveRoot(), home.wstr());
  EXPECT_EQ(platform::ListFixedDrives().front(), home.wstr());
  EXPECT_TRUE(platform::PathIsOnFixedDrive(home.wstr() + L"/qvdxVuzad"));
  EXPECT_FALSE(platform::PathIsOnFixedDrive(L"/no/such/drive/qvdxVuzad"));
  // The type depends on the machine running the test, so only its presence can be checked.
  EXPECT_FALSE(platform::GetFileSystemName(home.wstr()).empty());
  EXPECT_EQ(platform::GetFileSystemName(L""), L"");
  EXPECT_EQ(platform::GetFreeSpaceMB(L"/no/such/folder"), 0u);
}

}  // namespace
