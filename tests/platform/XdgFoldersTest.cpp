/*
 * Checks how folders and program facts are looked up: from environment variables, the user-dirs
 * file, an ini file and os-release text. The folder tests point HOME at a temporary folder, so the
 * account running them has no influence. The other two hand their input straight to the function
 * under test.
 */
#include "platform/XdgFolders.h"

#include <gtest/gtest.h>

#include "platform/InstallInfo.h"
#include "platform/OsRelease.h"
#include "support/TempFolder.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::WriteBytes;

TEST(XdgFoldersTest, AppDataFolderFollowsXdgDataHomeWhenAbsolute) {
  TempFolder home;
  ScopedEnv homeEnv("HOME", home.str());
  struct Case {
    const char* dataHome;
    std::wstring expected;
  };
  // A relative or empty XDG_DATA_HOME counts as not set, and the folder falls back to .local/share
  // under HOME.
  const Case cases[] = {
      {"/custom/data", L"/custom/data"},
      {"relative/data", home.wstr() + L"/.local/share"},
      {"", home.wstr() + L"/.local/share"},
  };
  for (const Case& c : cases) {
    ScopedEnv data("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(platform::GetAppDataFolder(), c.expected) << c.dataHome;
  }
}

TEST(XdgFoldersTest, KnownFoldersComeFromUserDirsOrEnglishNames) {
  TempFolder home;
  ScopedEnv homeEnv("HOME", home.str());
  ScopedEnv config("XDG_CONFIG_HOME", home.str() + "/cfg");
  // The configuration folder does not exist yet, so the English name under HOME is the answer.
  EXPECT_EQ(platform::GetKnownFolder(platform::KnownFolder::Desktop), home.wstr() + L"/Desktop");
  std::filesystem::create_directory(home.path() / "cfg");
  WriteBytes(home.path() / "cfg/user-dirs.dirs",
             "# comment\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\nXDG_VIDEOS_DIR=\"/srv/videos\"\n");
  // The same question as before the file was written: an answer remembered from then would fail
  // here. $HOME inside the quotes is replaced by the real folder.
  EXPECT_EQ(platform::GetKnownFolder(platform::KnownFolder::Desktop), home.wstr() + L"/桌面");
  EXPECT_EQ(platform::GetKnownFolder(platform::KnownFolder::Videos), L"/srv/videos");
  // The file exists now but has no entry for music, so this one folder still takes its English
  // name.
  EXPECT_EQ(platform::GetKnownFolder(platform::KnownFolder::Music), home.wstr() + L"/Music");
}

TEST(InstallInfoTest, ValuesComeFromTheSectionNamedByTheKeyPath) {
  TempFolder folder;
  const std::wstring ini = folder.wstr() + L"/install.ini";
  const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qvdxVuzad";
  EXPECT_FALSE(platform::ReadInstallValue(ini, key, L"ChannelName").has_value());
  WriteBytes(folder.path() / "install.ini",
             "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\qvdxVuzad]\n"
             "ChannelName=web_baidu\nDisplayVersion=1.2.3.4\n");
  EXPECT_EQ(platform::ReadInstallValue(ini, key, L"ChannelName").value_or(L"?"), L"web_baidu");
  EXPECT_EQ(platform::ReadInstallValue(ini, key, L"DisplayVersion").value_or(L"?"), L"1.2.3.4");
  // One more letter at the end of the key names another section; a match on the beginning of the
  // name is not enough.
  EXPECT_FALSE(platform::ReadInstallValue(ini, key + L"x", L"ChannelName").has_value());
}

TEST(OsReleaseTest, PrettyNameElseNameAndVersion) {
  struct Case {
    const char* text;
    const wchar_t* expected;
  };
  // Without PRETTY_NAME, the name and the version are joined by a space and the quotes are
  // dropped.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       L"Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION=\"39 (Workstation)\"\n", L"Fedora 39 (Workstation)"},
      {"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ParseOsReleaseName(c.text), c.expected);
}

}  // namespace
