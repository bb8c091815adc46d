#include "base/AppPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "BuildConfig.h"
#include "base/FileUtil.h"
#include "base/RunLeftovers.h"
#include "base/SystemInfo.h"
#include "platform/FsPath.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

TEST(StoreDriveTest, ChoiceTable) {
  const std::wstring sys = L"/home/u";
  struct Case {
    const char* name;
    std::vector<DriveChoiceInfo> drives;
    std::wstring expected;
  };
  const std::vector<Case> cases = {
      {"only the system drive", {{sys, L"ext4", 99999}}, sys},
      {"FAT32 second drive", {{sys, L"ext4", 99999}, {L"/d", L"vfat", 99999}}, sys},
      {"NTFS by its Windows name", {{sys, L"ext4", 1}, {L"/d", L"NTFS", 20000}}, L"/d"},
      {"10241 MiB wins at once",
       {{sys, L"ext4", 1}, {L"/d", L"ext4", 100}, {L"/e", L"xfs", 10241}},
       L"/e"},
      {"exactly 10240 only as first other",
       {{sys, L"ext4", 1}, {L"/d", L"ext4", 10240}, {L"/e", L"xfs", 10240}},
       L"/d"},
      {"40 MiB first other is excluded",
       {{sys, L"ext4", 1}, {L"/d", L"ext4", 40}, {L"/e", L"ext4", 5000}},
       sys},
      {"unknown file system is passed over, not excluded",
       {{sys, L"ext4", 1}, {L"/d", L"", 0}, {L"/e", L"ext4", 5000}},
       L"/d"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseStoreDrive(sys, c.drives), c.expected) << c.name;
}

TEST(OutputDriveTest, MostFreeWritableDriveAndNoProbeLeftBehind) {
  TempFolder sys;
  TempFolder a;
  TempFolder b;
  TempFolder c;
  const std::wstring missing = a.wstr() + L"/missing";
  std::map<std::wstring, uint64_t> free = {
      {a.wstr(), 500}, {b.wstr(), 900}, {c.wstr(), 900}, {missing, 99999}, {sys.wstr(), 99999}};
  const auto freeOf = [&](const std::wstring& root) { return free[root]; };
  EXPECT_EQ(
      ChooseOutputDrive(sys.wstr(), {sys.wstr(), a.wstr(), missing, b.wstr(), c.wstr()}, freeOf),
      b.wstr());
  free[a.wstr()] = 0;
  free[b.wstr()] = 0;
  free[c.wstr()] = 0;
  EXPECT_EQ(ChooseOutputDrive(sys.wstr(), {a.wstr(), b.wstr()}, freeOf), sys.wstr());
  for (const TempFolder* folder : {&a, &b, &c, &sys}) {
    EXPECT_FALSE(fs::exists(folder->path() / "QvAudioTestRight.txt"));
  }
}

class AppPathsTest : public ::testing::Test {
 protected:
  void SetUp() override { GetChannel(QV_BRAND_KEY); }
  std::wstring PerUser() const { return data.wstr() + L"/" + QV_BRAND_KEY + L"Vuzad"; }
  // The machine's drives as a table, never the host's: the system disk, plus the given mounts
  // (every mount point writable, free space as listed).
  platform::CDriveTable Drives(std::vector<platform::MountEntry> more = {},
                               std::vector<platform::MountEntry> configured = {},
                               std::map<std::wstring, uint64_t> freeMB = {}) const {
    more.insert(more.begin(), {"/dev/sda1", "/", "ext4"});
    return platform::CDriveTable(
        more, configured, home.wstr(), [](const std::string&) { return true; },
        [freeMB](const std::wstring& root) {
          const auto it = freeMB.find(root);
          return it == freeMB.end() ? uint64_t{1} : it->second;
        });
  }
  TempFolder home;
  TempFolder data;
  ScopedEnv homeEnv{"HOME", home.str()};
  ScopedEnv dataEnv{"XDG_DATA_HOME", data.str()};
};

TEST_F(AppPathsTest, PerUserFoldersAreCreatedUnderTheApplicationDataFolder) {
  struct Case {
    std::wstring (*getter)();
    std::wstring tail;
  };
  const Case cases[] = {
      {GetAppDataDir, L""},
      {GetConfigDir, L"/Config/"},
      {GetUserInfoDir, L"/UserInfo"},
      {GetLogDir, L"/Log"},
      {GetApplicationIdDir, L"/ApplicationId"},
      {GetDumpDir, L"/Dump/"},
      {GetPluginDir, L"/plugin/"},
      {GetFFmpegPluginDir, L"/plugin/ffmpeg/"},
      {GetAppImageDir, L"/Image/"},
      {GetCefCacheDir, L"/CefCache"},
      {GetCefLogDir, L"/CefCache/CefLog"},
  };
  for (const Case& c : cases) {
    const std::wstring path = c.getter();
    EXPECT_EQ(path, PerUser() + c.tail);
    EXPECT_TRUE(fs::is_directory(platform::ToFsPath(path))) << platform::ToFsPath(path);
  }
}

TEST_F(AppPathsTest, StorePathIsChosenWrittenBackAndKeptWhileItsDriveExists) {
  const std::wstring store = GetStorePath(Drives());
  EXPECT_EQ(store, home.wstr() + L"/" + QV_BRAND_KEY + L"Vuzad");
  EXPECT_TRUE(fs::is_directory(platform::ToFsPath(store)));
  EXPECT_EQ(platform::GetPrivateProfileString(L"path", L"storepath", L"", 260,
                                              GetConfigDir() + L"QvAudioStorePath.txt"),
            store);
  // The store's Temp is made as its siblings are, but as the run's: the run's end takes it.
  EXPECT_FALSE(fs::exists(platform::ToFsPath(store + L"/Temp")));
  EXPECT_EQ(GetStoreTempDir(), store + L"/Temp/");
  EXPECT_TRUE(fs::is_directory(platform::ToFsPath(store + L"/Temp")));
  RemoveWhatThisRunLeft();
  EXPECT_FALSE(fs::exists(platform::ToFsPath(store + L"/Temp")));

  ASSERT_TRUE(SetStorePath(home.wstr() + L"//elsewhere//store"));
  EXPECT_EQ(GetStorePath(Drives()), home.wstr() + L"/elsewhere/store");

  // A store on a file system that is no longer mounted is replaced by a fresh choice.
  ASSERT_TRUE(SetStorePath(L"/media/gone/qvdxVuzad"));
  EXPECT_EQ(GetStorePath(Drives()), store);
}

TEST_F(AppPathsTest, ARoomySecondDiskTakesTheStoreUntilItIsUnmounted) {
  TempFolder disk;
  const platform::MountEntry second{"/dev/sdb1", disk.str(), "xfs"};
  const std::wstring onDisk = disk.wstr() + L"/" + QV_BRAND_KEY + L"Vuzad";
  EXPECT_EQ(GetStorePath(Drives({second}, {second}, {{disk.wstr(), 20000}})), onDisk);
  EXPECT_EQ(GetStorePath(Drives({second}, {second}, {{disk.wstr(), 20000}})), onDisk);

  // Unmounted: its mount point may still hold the folder's name, but nothing is kept there.
  fs::remove_all(platform::ToFsPath(onDisk));
  EXPECT_EQ(GetStorePath(Drives({}, {second})), home.wstr() + L"/" + QV_BRAND_KEY + L"Vuzad");
  EXPECT_FALSE(fs::exists(platform::ToFsPath(onDisk)));
}

TEST_F(AppPathsTest, AChosenStoreFolderOutsideTheDriveRootsIsKept) {
  // The user picked an existing folder that lies neither under the home folder nor at the
  // mount point of another disk: it is still on a drive that exists, so it stays chosen.
  TempFolder chosen;
  ASSERT_TRUE(SetStorePath(chosen.wstr()));
  EXPECT_EQ(GetStorePath(Drives()), chosen.wstr());
  EXPECT_EQ(platform::GetPrivateProfileString(L"path", L"storepath", L"", 260,
                                              GetConfigDir() + L"QvAudioStorePath.txt"),
            chosen.wstr());

  // A stored folder on an existing drive that was deleted since is made again.
  ASSERT_TRUE(SetStorePath(home.wstr() + L"/removed/store"));
  EXPECT_EQ(GetStorePath(Drives()), home.wstr() + L"/removed/store");
  EXPECT_TRUE(fs::is_directory(home.path() / "removed" / "store"));
}

// The settings file trims what it reads: what SetStorePath keeps must be what is read back.
TEST(StorePathToSaveTest, NoNameBeginsOrEndsWithABlank) {
  const struct {
    const wchar_t* typed;
    const wchar_t* kept;
  } cases[] = {
      {L"/home/u/新 存储", L"/home/u/新 存储"},
      {L"/home/u/新 存储 ", L"/home/u/新 存储"},
      {L"  /home/u/store\t", L"/home/u/store"},
      {L"/home/u/store/   ", L"/home/u/store/"},
      {L"/home/u/ a b /c", L"/home/u/a b/c"},
      {L"/home/u/   /c", L"/home/u/c"},
      {L"/home/u/\u3000store\u00a0/", L"/home/u/store/"},
      {L"/home//u///store/", L"/home/u/store/"},
      {L"   ", L""},
      {L"", L""},
      {L"store ", L"store"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8String(c.typed));
    EXPECT_EQ(StorePathToSave(c.typed), c.kept);
  }
}

TEST_F(AppPathsTest, OutputPathDefaultIsNotSavedAndAStoredOneIsReturned) {
  const std::wstring tail = std::wstring(L"/") + QV_BRAND_KEY + L"AudioOutput/";
  EXPECT_EQ(GetOutputPath(Drives()), home.wstr() + tail);
  TempFolder disk;
  EXPECT_EQ(GetOutputPath(Drives({{"/dev/sdb1", disk.str(), "ext4"}})), disk.wstr() + tail);
  EXPECT_FALSE(fs::exists(platform::ToFsPath(GetConfigDir() + L"QvAudioOutputPath.txt")));
  SetOutputPath(home.wstr() + L"/out");
  EXPECT_EQ(GetOutputPath(Drives({{"/dev/sdb1", disk.str(), "ext4"}})), home.wstr() + L"/out");
  EXPECT_TRUE(fs::is_directory(home.path() / "out"));
}

// The saved folder lies on a disk that is set up but not plugged in: it is named as saved, so
// that a start of a job says its disk is missing, and nothing is made in the empty mount point,
// where the outputs would land on the system disk and hide once the disk is back.
TEST_F(AppPathsTest, AnOutputFolderOnADiskThatIsAwayIsNamedButNotMade) {
  TempFolder mountPoint;
  const platform::MountEntry disk{"/dev/sdb1", mountPoint.str(), "ext4"};
  const std::wstring saved = mountPoint.wstr() + L"/配音输出";
  SetOutputPath(saved);
  EXPECT_EQ(GetOutputPath(Drives({}, {disk})), saved);
  EXPECT_TRUE(fs::is_empty(mountPoint.path()));
  EXPECT_FALSE(DriveOfPathExists(saved, Drives({}, {disk})));

  // Plugged in again: the folder is made on it.
  EXPECT_EQ(GetOutputPath(Drives({disk}, {disk})), saved);
  EXPECT_TRUE(fs::is_directory(platform::ToFsPath(saved)));
}

// A damaged settings file gives the default folder, as an emptied one does, rather than a name
// of replacement characters whose "disk" never exists.
TEST_F(AppPathsTest, AnOutputPathFileWithDamagedBytesGivesTheDefault) {
  const std::wstring expected = home.wstr() + L"/" + QV_BRAND_KEY + L"AudioOutput/";
  const std::string file = platform::ToFsPath(GetConfigDir() + L"QvAudioOutputPath.txt").string();
  const std::string cases[] = {
      "[path]\r\noutputPath=\x80\xff\r\n",
      "[path]\r\noutputPath=" + home.str() + "/out\xc3\r\n",
      "[path]\r\noutputP",
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content);
    WriteBytes(file, content);
    EXPECT_EQ(GetOutputPath(Drives()), expected);
  }
}

TEST(SubChannelTest, SplitTable) {
  struct Case {
    const wchar_t* value;
    std::vector<std::wstring> parts;
  };
  const Case cases[] = {
      {L"a_b", {L"a", L"b"}}, {L"a_b_c", {L"a", L"b", L"c"}},
      {L"abc", {L"abc"}},     {L"_x", {L"", L"x"}},
      {L"a_", {L"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitSubChannel(c.value), c.parts) << c.value;
}

TEST(SubChannelTest, ConfigTestWinsThenInstallerValueThenDefault) {
  TempFolder program;
  const std::wstring dir = program.wstr() + L"/";
  const std::wstring ini = dir + L"install.ini";
  const std::string section =
      "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qvdxVuzad]\n";
  struct Case {
    const char* config;   // data/config.ini, null for none
    const char* install;  // install.ini, null for none
    const wchar_t* expected;
  };
  const std::string longName = "ChannelName=a_" + std::string(200, 'x') + "\n";
  const Case cases[] = {
      {nullptr, nullptr, L"qvdx"},
      {"[param]\nsubchannel=test\n", nullptr, L"test"},
      {"[param]\nsubchannel=Test\n", nullptr, L"qvdx"},
      {"[param]\nsubchannel=Test\n", "ChannelName=web_baidu_x\n", L"baidu"},
      {nullptr, "ChannelName=a_\n", L"a_"},
      {nullptr, "ChannelName=_x\n", L"x"},
      {nullptr, longName.c_str(), L"qvdx"},
  };
  for (const Case& c : cases) {
    fs::remove_all(program.path() / "data");
    fs::remove(program.path() / "install.ini");
    if (c.config) {
      fs::create_directory(program.path() / "data");
      WriteBytes(program.path() / "data/config.ini", c.config);
    }
    if (c.install) WriteBytes(program.path() / "install.ini", section + c.install);
    EXPECT_EQ(FindSubChannel(dir, ini, L"qvdx"), c.expected);
  }
}

TEST(SystemInfoTest, VersionOfTheProgramOnly) {
  EXPECT_EQ(GetAppVersion(), QV_PROGRAM_VERSION);
  EXPECT_EQ(GetFileVersion(L"/bin/sh"), L"");
  EXPECT_EQ(GetFileVersion(L""), L"");
}

}  // namespace
