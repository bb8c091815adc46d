/*
 * Exercises the file and folder helpers against real files in temporary folders: reading,
 * replacing, text encodings, listing, deleting and asking whether a folder can be written to. The
 * rules for file names and parent folders are checked by tables that need no disk. Tests of one
 * tree with links share the FolderTree fixture; the others make their own TempFolder. Several
 * tests compare what a folder holds afterwards, since leftovers and lost files matter as much as
 * the return value.
 */
#include "base/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "base/Encoding.h"
#include "platform/DriveTable.h"
#include "support/FolderContents.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

using testing_support::FolderContents;
using testing_support::PutFilesNamedAsWriteProbes;
using testing_support::TempFolder;

namespace {

TEST(FileUtil, ReadFileToStringAppends) {
  TempFolder dir;
  const std::string big(250000, 'z');
  dir.Write("big", big);
  // Text already in the string stays in front of what is read, so a caller that wants only the
  // file must pass an empty string.
  std::string out = "head:";
  ASSERT_TRUE(ReadFileToString(out, dir.Wide("big")));
  EXPECT_EQ(out, "head:" + big);
  EXPECT_FALSE(ReadFileToString(out, dir.Wide("missing")));

  // The shared-string variant replaces instead: "old" is gone after the call.
  std::shared_ptr<std::string> shared = std::make_shared<std::string>("old");
  ASSERT_TRUE(ReadFileToSharedString(shared, dir.Wide("big")));
  EXPECT_EQ(*shared, big);
}

TEST(FileUtil, WriteStringToFileReplacesWholeAndLeavesNoTemporary) {
  TempFolder dir;
  const std::wstring path = dir.Wide("\xE4\xB8\xAD.json");
  // The explicit length of 7 carries the zero byte in the middle, which a plain literal would end
  // at.
  ASSERT_TRUE(WriteStringToFile(path, std::string("first\0x", 7)));
  ASSERT_TRUE(WriteStringToFile(path, "second"));
  std::string back;
  ASSERT_TRUE(ReadFileToString(back, path));
  EXPECT_EQ(back, "second");
  // One directory entry means that no temporary file stayed beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileUtil, FailedWriteKeepsTheOldContent) {
  TempFolder dir;
  dir.Write("a.txt", "keep");
  // A missing parent folder is an error; the write does not create it.
  EXPECT_FALSE(WriteStringToFile(dir.Wide("no/such/folder/a.txt"), "x"));
  // A target that is a folder cannot be replaced by a file.
  fs::create_directory(dir.path() / "folder");
  EXPECT_FALSE(WriteStringToFile(dir.Wide("folder"), "x"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  // The two entries are a.txt and the folder, so the failed writes left nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(FileUtil, WriteKeepsThePermissionsOfTheReplacedFile) {
  TempFolder dir;
  dir.Write("token", "a");
  // Owner-only access must survive the replacement; a file newly made in its place could otherwise
  // become readable to others.
  fs::permissions(dir.path() / "token", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteStringToFile(dir.Wide("token"), "b"));
  EXPECT_EQ(fs::status(dir.path() / "token").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST(FileUtil, GetFileSizeOnlyForRegularFiles) {
  TempFolder dir;
  dir.Write("f", "12345");
  // 99 is a marker: a failed call must leave the caller's value alone, as the last check shows.
  uint64_t size = 99;
  EXPECT_TRUE(GetFileSizeByPath(dir.Wide("f"), size));
  EXPECT_EQ(size, 5u);
  size = 99;
  EXPECT_FALSE(GetFileSizeByPath(dir.Wide(), size));
  EXPECT_FALSE(GetFileSizeByPath(dir.Wide("missing"), size));
  EXPECT_EQ(size, 99u);
}

// The number reported here is 1 for UTF-8, 2 for UTF-16 of either byte order and 0 for code page
// 936. DetectTextEncoding numbers them differently, so the two results must not be mixed. Byte
// order marks are removed from the text. The last row has no mark, but its FF FF bytes fit neither
// UTF-8 nor the code page, which leaves UTF-16.
TEST(FileUtil, ReadTextFileAsUtf8Table) {
  const struct {
    const char* name;
    std::string bytes;
    int encoding;
    std::string utf8;
  } cases[] = {
      {"utf-8 mark only", "\xEF\xBB\xBF", 1, ""},
      {"utf-8 with mark", "\xEF\xBB\xBF\xE4\xB8\xAD", 1, "\xE4\xB8\xAD"},
      {"utf-8 without mark", "a\xE4\xB8\xAD", 1, "a\xE4\xB8\xAD"},
      {"empty file reads as utf-8", "", 1, ""},
      {"utf-16le with mark",
       std::string("\xFF\xFE"
                   "A\0\x2D\x4E",
                   6),
       2, "A\xE4\xB8\xAD"},
      {"utf-16le odd last byte ignored",
       std::string("\xFF\xFE"
                   "A\0x",
                   5),
       2, "A"},
      {"utf-16be with mark", std::string("\xFE\xFF\0A\x4E\x2D", 6), 2, "A\xE4\xB8\xAD"},
      {"invalid utf-8 read as code page 936", "\xD6\xD0\xCE\xC4", 0, "\xE4\xB8\xAD\xE6\x96\x87"},
      {"utf-16le without mark", std::string("\x2D\x4E\xFF\xFF", 4), 2, "\xE4\xB8\xAD\xEF\xBF\xBF"},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    dir.Write("t.txt", c.bytes);
    int encoding = -1;
    // Unlike ReadFileToString, this call replaces what the string held.
    std::string out = "stale";
    ASSERT_TRUE(ReadTextFileAsUtf8(encoding, out, dir.Utf8("t.txt"))) << c.name;
    EXPECT_EQ(encoding, c.encoding) << c.name;
    EXPECT_EQ(out, c.utf8) << c.name;
  }
  int encoding = -1;
  std::string out;
  EXPECT_FALSE(ReadTextFileAsUtf8(encoding, out, dir.Utf8("missing.txt")));
}

// Here 2 stands for UTF-8, 1 for the code page and 3 for UTF-16. The tests run in that order and
// the first match wins: D6 D0 would also be a sound UTF-16 unit, 0xD0D6, yet it is reported as
// code page text. When nothing matches, the answer falls back to 2.
TEST(FileUtil, DetectTextEncodingOrder) {
  EXPECT_EQ(DetectTextEncoding(""), 2);
  EXPECT_EQ(DetectTextEncoding("plain"), 2);
  EXPECT_EQ(DetectTextEncoding("\xD6\xD0"), 1);
  // Not UTF-8, not whole code-page pairs (0xFF), but sound UTF-16 units.
  EXPECT_EQ(DetectTextEncoding("\xFF\x4E"), 3);
  // A lone low surrogate fails every test.
  EXPECT_EQ(DetectTextEncoding("\xFF\xDC"), 2);
}

// Builds a small tree with files at three depths, plus a link to a folder and a link to a file
// that both lead outside it. A helper that followed the links would list or destroy precious.txt,
// which the tests look for.
class FolderTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/b.MP3", "b");
    dir.Write("tree/sub/deeper/c.mp4", "c");
    dir.Write("outside/precious.txt", "keep");
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "tree/link");
    fs::create_symlink(dir.path() / "outside/precious.txt", dir.path() / "tree/filelink.txt");
  }
  // Lists the tree and returns sorted paths relative to it. Sorting is needed because directory
  // order is unspecified. ListFilesInFolder also appends a slash to the folder it is given, so
  // cutting root.size() characters removes "tree/" whole.
  std::vector<std::wstring> List(bool listFolders, bool recurse) {
    std::wstring folder = dir.Wide("tree");
    std::vector<std::wstring> out;
    EXPECT_TRUE(ListFilesInFolder(folder, out, listFolders, recurse));
    EXPECT_EQ(folder, dir.Wide("tree") + L"/");
    std::sort(out.begin(), out.end());
    const std::wstring root = folder;
    for (auto& p : out) p = p.substr(root.size());
    return out;
  }
  TempFolder dir;
};

// Folders carry a trailing slash, which tells them from files. The link to a file is listed like a
// file, while the link to a folder appears in none of the four lists and is not entered.
TEST_F(FolderTree, ListFlagCombinations) {
  using V = std::vector<std::wstring>;
  EXPECT_EQ(List(false, false), (V{L"a.txt", L"filelink.txt"}));
  EXPECT_EQ(List(true, false), (V{L"a.txt", L"filelink.txt", L"sub/"}));
  EXPECT_EQ(List(false, true), (V{L"a.txt", L"filelink.txt", L"sub/b.MP3", L"sub/deeper/c.mp4"}));
  EXPECT_EQ(List(true, true), (V{L"a.txt", L"filelink.txt", L"sub/", L"sub/b.MP3", L"sub/deeper/",
                                 L"sub/deeper/c.mp4"}));
}

TEST_F(FolderTree, ListingAMissingFolderAddsNothing) {
  std::wstring folder = dir.Wide("nope");
  std::vector<std::wstring> out{L"kept"};
  // A missing folder counts as success with no entries, so the result cannot be used to test for
  // existence.
  EXPECT_TRUE(ListFilesInFolder(folder, out, true, true));
  EXPECT_EQ(out, std::vector<std::wstring>{L"kept"});
}

// The links go with the tree, but their targets stay.
TEST_F(FolderTree, DeleteRemovesTheTreeButNotWhatLinksPointAt) {
  EXPECT_TRUE(FolderExists(dir.Wide("tree")));
  EXPECT_TRUE(DeleteFolderTree(dir.Wide("tree")));
  EXPECT_FALSE(fs::exists(dir.path() / "tree"));
  EXPECT_TRUE(fs::exists(dir.path() / "outside/precious.txt"));
  EXPECT_FALSE(FolderExists(dir.Wide("tree")));
}

// A link given as the folder itself is refused outright, and its target keeps its content.
TEST_F(FolderTree, DeleteRefusesALinkNamedAsTheFolder) {
  EXPECT_FALSE(DeleteFolderTree(dir.Wide("tree/link")));
  EXPECT_TRUE(fs::exists(dir.path() / "outside/precious.txt"));
}

TEST(FileUtil, DeleteOfABareNameDeletesNothing) {
  TempFolder dir;
  fs::create_directory(dir.path() / "bare");
  const fs::path old = fs::current_path();
  // A bare name is resolved against the working folder, so the test moves there to make the name
  // match a real folder. The old working folder is put back afterwards because it is shared by the
  // whole process.
  fs::current_path(dir.path());
  EXPECT_FALSE(DeleteFolderTree(L"bare"));
  EXPECT_TRUE(fs::exists(dir.path() / "bare"));
  fs::current_path(old);
  EXPECT_FALSE(DeleteFolderTree(L""));
}

TEST(FileUtil, CreateDirectoryRecursiveMakesEveryLevel) {
  TempFolder dir;
  EXPECT_TRUE(CreateDirectoryRecursive(dir.Wide("x/y/z")));
  EXPECT_TRUE(FolderExists(dir.Wide("x/y/z")));
  // An existing folder counts as success, so repeating the call does no harm. A plain file in the
  // middle of the path makes it fail.
  EXPECT_TRUE(CreateDirectoryRecursive(dir.Wide("x/y/z")));
  dir.Write("file", "");
  EXPECT_FALSE(CreateDirectoryRecursive(dir.Wide("file/under")));
  EXPECT_FALSE(FolderExists(dir.Wide("file/under")));
}

TEST(FileUtil, FilterFilesByExtensionMatchesWholeExtensions) {
  std::vector<std::wstring> paths = {
      L"/m/a.mp3", L"/m/b.MP3", L"/m/c.m",       L"/m/d.mp",  L"/m/e.",
      L"/m/noext", L"/m.dir/f", L"/m/g.mp3.bak", L"/m/h.avi", L"/m/i.mp4",
  };
  // Matching ignores case and takes the whole last extension: ".m" and ".mp" do not pass for
  // ".mp3", nor does "g.mp3.bak". A pattern may begin with a star instead of a dot. An empty list
  // of patterns filters nothing out.
  FilterFilesByExtension(paths, {L".mp3", L"*avi", L".MP4"});
  EXPECT_EQ(paths, (std::vector<std::wstring>{L"/m/a.mp3", L"/m/b.MP3", L"/m/h.avi", L"/m/i.mp4"}));
  std::vector<std::wstring> all = {L"x", L"y.z"};
  FilterFilesByExtension(all, {});
  EXPECT_EQ(all.size(), 2u);
}

// The limit counts UTF-8 bytes of both parts together, and only the first part is shortened.
// "abcdef" with ".txt" in 7 bytes has 3 left and becomes "abc". For "ab", a wide blank and "cd" in
// 6 bytes, 5 remain after "_"; the blank just fits, then goes because it would end the name. An
// empty result means that the kept part leaves no room.
TEST(FileUtil, FitNameInBytesCutsWholeCharactersAtTheEnd) {
  const struct {
    std::wstring cut;
    std::wstring kept;
    std::size_t limit;
    std::wstring fitted;
  } cases[] = {
      {L"abc", L".txt", 10, L"abc"},
      {L"abcdef", L".txt", 7, L"abc"},
      // A character that does not fit whole goes whole: 中 takes three bytes, 😀 four.
      {L"a中文", L".txt", 9, L"a中"},
      {L"a中文", L".txt", 10, L"a中"},
      {L"a中文", L".txt", 11, L"a中文"},
      {L"é😀x", L"_", 5, L"é"},
      {L"é😀x", L"_", 7, L"é😀"},
      {L"abc", L"(wav)_12月15日00时45分06秒.txt", 10, L""},
      // A made-up name is never hidden and never without a stem.
      {L"", L".txt", 255, L"未命名"},
      {L"...然后他笑了。", L"_x.mp3", 255, L"然后他笑了。"},
      {L" .. .bashrc", L"_x", 255, L"bashrc"},
      {L". .", L"_x", 255, L"未命名"},
      // Nor does it begin or end with room that shows nothing: blanks of every kind go at
      // either end, and those the cut leaves at its end; inside the name they stay.
      {L"a.b ", L"_x", 255, L"a.b"},
      {L"\u3000\u3000你好，", L"_x.mp3", 255, L"你好，"},
      {L" . .\u3000", L"_x.mp3", 255, L"未命名"},
      {L"\u00A0\u200B\u200C\u200D\u2060\uFEFF歌", L"_x", 255, L"歌"},
      {L"\u2003\u2009\u202F\u205F\u1680\u3164\t名", L"_x", 255, L"名"},
      {L"歌\u3000\u00A0\u200B\uFEFF\u2028 ", L"_x", 255, L"歌"},
      {L"\uFEFF\u3000", L"_x", 255, L"未命名"},
      // Direction marks, embeddings and isolates, and the soft hyphen: they draw nothing.
      {L"\u200E\u200F\u00AD歌\u202A\u202B\u202C\u202D\u202E", L"_x", 255, L"歌"},
      {L"\u2066\u2067\u2068\u2069名\u2069", L"_x", 255, L"名"},
      {L"\u200F\u00AD\u202E", L"_x", 255, L"未命名"},
      // A format character that draws a sign (the Arabic number sign) is no blank.
      {L"\u0600١٢", L"_x", 255, L"\u0600١٢"},
      {L"你\u3000好 .x", L"_x", 255, L"你\u3000好 .x"},
      {L"ab\u3000cd", L"_", 6, L"ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitNameInBytes(c.cut, c.kept, c.limit), c.fitted)
        << WideToUtf8(c.cut) << " + " << WideToUtf8(c.kept) << " in " << c.limit;
  }
  // A name that fits only by the default limit leaves room for the writers' additions.
  const std::wstring name = FitNameInBytes(std::wstring(300, L'文'), L".mp3") + L".mp3";
  EXPECT_LE(WideToUtf8(name).size(), kMaxMadeUpNameBytes);
  // The cut may waste at most two bytes, because a third would have held another 文.
  EXPECT_GT(WideToUtf8(name).size(), kMaxMadeUpNameBytes - 3);
  TempFolder dir;
  EXPECT_TRUE(WriteStringToFile(dir.wstr() + L"/" + name, "a"));
  EXPECT_TRUE(WriteStringToFile(dir.wstr() + L"/" + name + L".sentence", "[]"));
}

// The number and what follows the cut part stay whole; the cut part gives way, whole characters
// at a time, and is kept as it is (a name the user chose) when everything fits.
TEST(FileUtil, NumberedFileNameFitsTheNumberInByCuttingTheStem) {
  // Number 1 is not written. For "abcdef" in 10 bytes, "(2)" and ".mp3" take 7 and leave "abc";
  // "(10)" takes one more and leaves "ab". Unlike FitNameInBytes, the stem may vanish altogether,
  // as in "(2).mp3" at exactly 7 bytes. One byte less gives an empty name, which means that no
  // name fits.
  const struct {
    std::wstring cut;
    std::wstring kept;
    std::wstring ext;
    int number;
    std::size_t limit;
    std::wstring name;
  } cases[] = {
      {L"a", L"_t", L".mp3", 1, 246, L"a_t.mp3"},
      {L"a", L"_t", L".mp3", 2, 246, L"a_t(2).mp3"},
      {L" .a ", L"", L".mp3", 12, 246, L" .a (12).mp3"},
      {L"abcdef", L"", L".mp3", 2, 10, L"abc(2).mp3"},
      {L"abcdef", L"", L".mp3", 10, 10, L"ab(10).mp3"},
      // 文 takes three bytes: it goes whole, and so do the blanks the cut leaves at the end.
      {L"a文文", L"", L".mp3", 2, 13, L"a文(2).mp3"},
      {L"a文文", L"", L".mp3", 2, 10, L"a(2).mp3"},
      {L"a 　文", L"", L".mp3", 2, 14, L"a(2).mp3"},
      {L"abc", L"", L".mp3", 2, 7, L"(2).mp3"},
      {L"abc", L"", L".mp3", 2, 6, L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberedFileName(c.cut, c.kept, c.ext, c.number, c.limit), c.name)
        << WideToUtf8(c.cut) << " (" << c.number << ") in " << c.limit;
  }
}

// The tail is the time tag plus the bracketed group right before it, counted in wide characters
// and not bytes: "(未知)" adds 4. Only the last group counts, so "(a)(b)(wav)" adds 5. Empty
// brackets, or a group with no stem in front, add nothing. Without a complete time tag the length
// is 0.
TEST(FileUtil, TheTailOfAMadeUpNameIsItsSourcesExtensionAndTimeTag) {
  const std::wstring time = L"_12月15日04时12分19秒";
  const struct {
    std::wstring stem;
    std::size_t tail;
  } cases[] = {
      {L"会议(mp4)" + time, 5 + time.size()},
      {L"会议(未知)" + time, 4 + time.size()},
      {L"会议 (a)(b)(wav)" + time, 5 + time.size()},
      // Without a source the tag is the name: only the time is kept.
      {L"一段话" + time, time.size()},
      {time, time.size()},
      {L"()" + time, time.size()},
      {L"a)b" + time, time.size()},
      // Names of the user's own.
      {L"会议(mp4)", 0},
      {L"会议(mp4)_12月15日04时12分19", 0},
      {L"会议(mp4)_12月15日04时12分1x秒", 0},
      {L"会议(mp4)-12月15日04时12分19秒", 0},
      {L"会议(mp4)_12日15月04时12分19秒", 0},
      {L"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MadeUpNameTailLength(c.stem), c.tail) << WideToUtf8(c.stem);
  }
}

// The parent keeps its final slash, and backslashes come back as forward slashes. A path that ends
// in a slash is its own parent, and a name without any slash is returned as it is, not as an empty
// string.
TEST(FileUtil, GetParentFolderTable) {
  const struct {
    std::wstring path;
    std::wstring parent;
  } cases[] = {
      {L"/home/u/a.txt", L"/home/u/"},
      {L"C:\\dir\\a.txt", L"C:/dir/"},
      {L"/home/u/", L"/home/u/"},
      {L"a.txt", L"a.txt"},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path;
}

TEST(FileUtil, DriveOfPathExists) {
  // The live machine: whatever else it mounts, the temporary folder's file system is mounted.
  TempFolder dir;
  // The path itself need not exist; only the drive it would lie on is asked about. Relative and
  // empty paths belong to no drive.
  EXPECT_TRUE(DriveOfPathExists(dir.Wide("not/there/yet")));
  EXPECT_TRUE(DriveOfPathExists(L"/"));
  EXPECT_FALSE(DriveOfPathExists(L"relative/path"));
  EXPECT_FALSE(DriveOfPathExists(L""));

  // A disk taken away leaves its top folder behind: that is no drive.
  const platform::CDriveTable drives(
      {{"/dev/sda1", "/", "ext4"}}, {{"UUID=b", "/mnt/disk", "ext4"}}, L"/home/u",
      [](const std::string&) { return true; }, [](const std::wstring&) { return uint64_t{0}; });
  // The table has "/" in its first list and /mnt/disk only in the second. A path under /mnt/disk
  // must not pass as lying on "/", and the same holds for a stick under /media that neither list
  // names.
  EXPECT_FALSE(DriveOfPathExists(L"/mnt/disk/qvdxVuzad", drives));
  EXPECT_FALSE(DriveOfPathExists(L"/media/u/STICK/qvdxVuzad", drives));
  EXPECT_TRUE(DriveOfPathExists(L"/home/u/qvdxVuzad", drives));
}

// Files a and b hold the same byte, so the answer has to come from the identity of the file and
// not from its content. A missing file is the same as nothing.
TEST(FileUtil, SameFileFollowsLinks) {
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

// Whether a folder takes a new file is asked by making one: of a name nothing holds, so that
// whatever the folder holds stays as it was, whatever its name.
TEST(FileUtil, AFolderIsAskedForANewFileWithoutTouchingWhatItHolds) {
  // Root may write whatever the mode bits say, so the case of the read-only folder expects success
  // when the tests run as root.
  const bool rootIgnoresModes = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void(const TempFolder&)> make;
    const char* asked;  // the folder asked about, inside the temporary one
    int error;          // 0: a file can be made
  };
  const Case cases[] = {
      {"an empty folder", [](const TempFolder&) {}, "", 0},
      {"files of the probes' names", PutFilesNamedAsWriteProbes, "", 0},
      {"a link of the probe's name to nowhere",
       [](const TempFolder& f) {
         // Creating a file through this link would make "nowhere" appear, which the comparison of
         // the folder's contents would show.
         fs::create_symlink(f.path() / "nowhere", f.path() / "QvAudioTestRight.txt");
       },
       "", 0},
      {"a folder of the probe's name",
       [](const TempFolder& f) { fs::create_directory(f.path() / "QvAudioTestRight.txt"); }, "", 0},
      {"a folder that is not there", [](const TempFolder&) {}, "missing", ENOENT},
      {"a file where the folder should be", [](const TempFolder& f) { f.Write("file", "x"); },
       "file", ENOTDIR},
      {"a folder nobody may write to",
       [](const TempFolder& f) {
         // The files go in first, since the next line takes away the right to create them.
         PutFilesNamedAsWriteProbes(f);
         fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       "", rootIgnoresModes ? 0 : EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.make(folder);
    // Taken after the case is set up, so any difference later comes from the two questions asked
    // below.
    const auto before = FolderContents(folder.path());
    EXPECT_EQ(FileCreationErrorIn(folder.Wide(c.asked)), c.error);
    EXPECT_EQ(CanCreateFileIn(folder.Wide(c.asked) + L"/"), c.error == 0);
    EXPECT_EQ(FolderContents(folder.path()), before);
    // Write access comes back so that what the folder holds can be deleted again.
    fs::permissions(folder.path(), fs::perms::owner_all);
  }
  EXPECT_EQ(FileCreationErrorIn(L""), ENOENT);
}

}  // namespace
