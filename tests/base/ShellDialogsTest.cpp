/*
 * Checks the helpers between the program and the desktop: the file and folder dialogs, showing a
 * file in its folder, and opening a web address. The desktop's side is replaced by objects that
 * record what reaches them, registered through platform::SetFileDialogs and
 * platform::SetDesktopOpener. Each test can therefore check both what was passed on and what came
 * back to the caller. The registration is a plain pointer, so the object has to live until the
 * pointer is set back to null.
 */
#include "base/ShellDialogs.h"

#include <gtest/gtest.h>

#include "platform/DesktopOpener.h"
#include "support/RecordingOpener.h"
#include "support/TempFolder.h"

using testing_support::TempFolder;

namespace {

// Answers each dialog with fixed results, or with a refusal while `cancel` is set. What was asked
// is recorded before `cancel` is looked at, and a cancelled call leaves the caller's variables
// untouched.
class ScriptedDialogs : public platform::IFileDialogs {
 public:
  bool OpenFiles(void*, const std::vector<FileDialogFilter>& filters,
                 std::vector<std::wstring>& paths) override {
    seenFilters = filters;
    if (cancel) return false;
    // Adds to the list instead of replacing it, so a path the caller already had is still there
    // unless the code under test drops it.
    paths.insert(paths.end(), {L"/a/1.mp3", L"/a/2.mp3"});
    return true;
  }
  bool OpenFile(void*, const std::vector<FileDialogFilter>&, std::wstring& path) override {
    if (cancel) return false;
    path = L"/a/1.mp3";
    return true;
  }
  bool SaveFile(void*, const std::vector<FileDialogFilter>&, std::wstring& path,
                int& filterIndex) override {
    proposed = path;
    if (cancel) return false;
    // The answer is built from the proposed name, so a proposal lost on the way would show in the
    // result. The index 2 differs from the 1 that the test passes in.
    path = L"/out/" + path;
    filterIndex = 2;
    return true;
  }
  bool BrowseFolder(void*, const std::wstring& title, std::wstring& folder) override {
    seenTitle = title;
    if (cancel) return false;
    folder = chosenFolder;
    return true;
  }
  bool cancel = false;
  // Has no '/' at its end, so that the separator the test expects must come from
  // ShowBrowseFolderDialog.
  std::wstring chosenFolder = L"/home/u/Music";
  std::vector<FileDialogFilter> seenFilters;
  std::wstring proposed;
  std::wstring seenTitle;
};

class ShellDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetFileDialogs(&dialogs); }
  // Runs before the fixture's members are destroyed, so the platform does not keep a pointer to a
  // `dialogs` that is gone.
  void TearDown() override { platform::SetFileDialogs(nullptr); }
  ScriptedDialogs dialogs;
};

TEST_F(ShellDialogsTest, OpenAppendsAndSaveRoundTripsNameAndIndex) {
  std::vector<std::wstring> paths{L"/earlier"};
  const std::vector<FileDialogFilter> filters{{L"音频", L"*.mp3;*.wav"}};
  ASSERT_TRUE(ShowOpenFilesDialog(nullptr, filters, paths));
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/earlier", L"/a/1.mp3", L"/a/2.mp3"}));
  EXPECT_EQ(dialogs.seenFilters[0].pattern, L"*.mp3;*.wav");

  std::wstring path = L"result.mp3";
  int index = 1;
  ASSERT_TRUE(ShowSaveFileDialog(nullptr, filters, path, index));
  EXPECT_EQ(dialogs.proposed, L"result.mp3");
  EXPECT_EQ(path, L"/out/result.mp3");
  EXPECT_EQ(index, 2);
}

TEST_F(ShellDialogsTest, BrowseFolderEndsWithSeparatorAndCarriesTheTitle) {
  std::wstring folder;
  ASSERT_TRUE(ShowBrowseFolderDialog(nullptr, folder));
  EXPECT_EQ(folder, L"/home/u/Music/");
  EXPECT_EQ(dialogs.seenTitle, L"浏览：");
  // The root already ends with the separator and must not become "//".
  dialogs.chosenFolder = L"/";
  ASSERT_TRUE(ShowBrowseFolderDialog(nullptr, folder));
  EXPECT_EQ(folder, L"/");
}

TEST_F(ShellDialogsTest, CancelKeepsTheCallersValues) {
  dialogs.cancel = true;
  std::wstring folder = L"unchanged";
  EXPECT_FALSE(ShowBrowseFolderDialog(nullptr, folder));
  EXPECT_EQ(folder, L"unchanged");
  std::wstring path = L"unchanged";
  EXPECT_FALSE(ShowOpenFileDialog(nullptr, {}, path));
  EXPECT_EQ(path, L"unchanged");
  // With no dialogs registered the call fails just as a cancel does, and the path stays unchanged.
  platform::SetFileDialogs(nullptr);
  EXPECT_FALSE(ShowOpenFileDialog(nullptr, {}, path));
}

using testing_support::RecordingOpener;

TEST(OpenFolderAndSelectFile, OnlyExistingFilesReachTheOpener) {
  RecordingOpener opener;
  platform::SetDesktopOpener(&opener);
  TempFolder dir;
  dir.Write("a b.txt", "x");
  EXPECT_FALSE(OpenFolderAndSelectFile(L""));
  EXPECT_FALSE(OpenFolderAndSelectFile(dir.Wide("missing.txt")));
  // An empty path and a missing file are refused before the opener is called, not merely reported
  // as false afterwards.
  EXPECT_TRUE(opener.shown.empty());

  // The path is joined by hand here, while the opener is expected to get it in the form dir.Utf8
  // gives for the same file.
  const std::string doubled = dir.Utf8() + "/a b.txt";
  ASSERT_TRUE(OpenFolderAndSelectFile(platform::Utf8ToWideString(doubled)));
  ASSERT_EQ(opener.shown.size(), 1u);
  EXPECT_EQ(opener.shown[0], dir.Utf8("a b.txt"));
  platform::SetDesktopOpener(nullptr);
}

// Only web addresses reach the desktop's default handler: anything else could start a program
// or open a local file from text a web page or another process handed over.
TEST(OpenWebAddress, OnlyHttpAndHttpsAddressesReachTheOpener) {
  struct Case {
    const char* url;
    bool opened;
  };
  const Case cases[] = {
      {"https://example.com/help?a=1&b=2", true},
      {"http://example.com", true},
      {"HTTPS://Example.com/", true},
      {"", false},
      {"https://", false},
      {"http:///etc/passwd", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"javascript:alert(1)", false},
      {"mailto:a@example.com", false},
      {"ftp://example.com/x", false},
      {"--help", false},
      {"https://example.com/a b", false},
      {"https://example.com/\nx", false},
      {"https://example.com/\x01", false},
      {"httpx://example.com", false},
      {" https://example.com", false},
  };
  RecordingOpener opener;
  platform::SetDesktopOpener(&opener);
  for (const Case& c : cases) {
    // Emptied for each case, so that the count below is 1 or 0 for this address alone.
    opener.opened.clear();
    const std::string url = c.url;
    // The check and the opening are tested side by side, because OpenWebAddress has to refuse
    // exactly what IsWebAddress rejects.
    EXPECT_EQ(IsWebAddress(url), c.opened) << c.url;
    EXPECT_EQ(OpenWebAddress(url), c.opened) << c.url;
    EXPECT_EQ(opener.opened.size(), c.opened ? 1u : 0u) << c.url;
  }
  platform::SetDesktopOpener(nullptr);
}

}  // namespace
