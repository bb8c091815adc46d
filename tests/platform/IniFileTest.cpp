/*
 * Checks the INI reader and writer at two levels. IniFile works on text in memory: Parse, then Get
 * or Set, then Serialize, with untouched lines coming back byte for byte. The profile functions do
 * the same on a file for each call and follow the Windows calls of the same names, including
 * defaults and buffer sizes. Those tests share a fixture with a fresh folder, where config.ini
 * does not exist until a test makes it. The rest covers what must not happen to a file: lost keys,
 * leftovers, or the replacement of something that can't be read.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace {

using platform::GetPrivateProfileInt;
using platform::GetPrivateProfileString;
using platform::IniFile;
using platform::WritePrivateProfileString;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

TEST(IniFileTest, LookupRules) {
  const std::string text =
      "top=outside\n"
      "[Param]\r\n"
      "  Closeper = 2  \n"
      "quoted=\"  a b  \"\n"
      "single='x'\n"
      "noequals\n"
      "[ other ]\n"
      "closeper=9\n"
      "[param]\n"
      "closeper=7\n"
      "later=from duplicate\n";
  struct Case {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* expected;  // null: missing
  };
  // Names match without regard to case and with the blanks around them removed. The first match
  // wins, so "closeper" is 2 and not the 7 of the second [param], but that repeated section is
  // still searched for keys the first one lacks, such as "later". A key above the first header
  // belongs to no section, and a line without "=" is no key.
  const Case cases[] = {
      {L"param", L"CLOSEPER", L"2"},    {L"PARAM", L"quoted", L"  a b  "},
      {L"param", L"single", L"x"},      {L"param", L"later", L"from duplicate"},
      {L"other", L"closeper", L"9"},    {L"param", L"top", nullptr},
      {L"param", L"noequals", nullptr}, {L"missing", L"closeper", nullptr},
  };
  const IniFile ini = IniFile::Parse(text);
  for (const Case& c : cases) {
    const auto value = ini.Get(c.section, c.key);
    if (c.expected == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.key;
    } else {
      ASSERT_TRUE(value.has_value()) << c.key;
      EXPECT_EQ(*value, c.expected);
    }
  }
}

// The process may run under "C" (a test, a child started with a bare environment) or under a
// UTF-8 locale; the same file must give the same answers in both.
TEST(IniFileTest, NonAsciiNamesMatchWithoutCaseInEveryLocale) {
  const std::string text = platform::WideToUtf8String(
      L"[Übersicht]\n"
      L"ÄNDERUNG=1\n"
      L"[ΣΧΕΔΙΟ]\n"
      L"Ёлка=2\n");
  // Parsed once, before the locale changes, so the loop tests the lookup alone.
  const IniFile ini = IniFile::Parse(text);
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  for (const char* locale : {"C", "C.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_CTYPE, locale), nullptr) << locale;
    SCOPED_TRACE(locale);
    EXPECT_EQ(ini.Get(L"übersicht", L"änderung").value_or(L"missing"), L"1");
    EXPECT_EQ(ini.Get(L"σχεδιο", L"ЁЛКА").value_or(L"missing"), L"2");
  }
  std::setlocale(LC_CTYPE, before.c_str());
}

TEST(IniFileTest, ALoneCarriageReturnEndsALine) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"lone CR", "[a]\rx=1\ry=2\r[b]\rx=3"},
      {"mixed", "[a]\r\nx=1\ry=2\n[b]\rx=3\n"},
      {"UTF-16", "\xFF\xFE" + platform::WideToUtf16LeBytes(L"[a]\rx=1\ry=2\r[b]\rx=3")},
  };
  for (const auto& c : cases) {
    const IniFile ini = IniFile::Parse(c.text);
    EXPECT_EQ(ini.Get(L"a", L"x").value_or(L"-"), L"1") << c.name;
    EXPECT_EQ(ini.Get(L"a", L"y").value_or(L"-"), L"2") << c.name;
    EXPECT_EQ(ini.Get(L"b", L"x").value_or(L"-"), L"3") << c.name;
  }
}

// A folder picked with a blank at its name's end, or a value in quotes of its own, is read back
// as it was set: the reading's trim and quote removal would otherwise make it another value.
TEST(IniFileTest, AValueIsReadBackAsItWasSet) {
  const wchar_t* const values[] = {L"/home/u/out ", L" lead",     L"   ",         L"'x'", L"\"x\"",
                                   L"\"",           L"a \"b\" c", L"/plain/path", L""};
  for (const wchar_t* value : values) {
    SCOPED_TRACE(platform::WideToUtf8String(value));
    IniFile ini = IniFile::Parse("[path]\noutpath=/old\n");
    // Replacing the value of an existing line and adding a new line are separate cases, so each
    // value goes through both.
    ASSERT_TRUE(ini.Set(L"path", L"outpath", value));
    ASSERT_TRUE(ini.Set(L"path", L"newkey", value));
    // Parsing the serialized text again is the point: the value must survive being written out,
    // not just stay in memory.
    const IniFile reread = IniFile::Parse(ini.Serialize());
    EXPECT_EQ(reread.Get(L"path", L"outpath"), std::wstring(value));
    EXPECT_EQ(reread.Get(L"path", L"newkey"), std::wstring(value));
  }
}

TEST(IniFileTest, SetKeepsEveryOtherLineByteForByte) {
  struct Case {
    std::string before;
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* value;
    std::string after;
  };
  // A replaced value keeps the key as the file spells it and that line's own ending. A new key
  // goes after the last line with text in its section, so z=3 lands before the blank line ahead of
  // [b]. A last line without an ending gets one when something is added after it. In the last case
  // the endings are mixed, and the new section takes CR LF, the ending of the first line. The byte
  // FF is not valid UTF-8 but must still come back unchanged.
  const Case cases[] = {
      {"", L"path", L"storepath", L"/a", "[path]\nstorepath=/a\n"},
      {"[path]\r\nstorepath=/old\r\n", L"PATH", L"StorePath", L"/new",
       "[path]\r\nstorepath=/new\r\n"},
      {"; note \xff\n[a]\nx=1\n\n[b]\ny=2", L"a", L"z", L"3",
       "; note \xff\n[a]\nx=1\nz=3\n\n[b]\ny=2"},
      {"[b]\ny=2", L"b", L"z", L"3", "[b]\ny=2\nz=3\n"},
      {"\xEF\xBB\xBF[a]\nx=1\n", L"c", L"k", L"v", "\xEF\xBB\xBF[a]\nx=1\n[c]\nk=v\n"},
      {"[a]\nx=1\n[a]\ny=2\n", L"a", L"y", L"5", "[a]\nx=1\n[a]\ny=5\n"},
      {"[a]\rx=1\r[b]\ry=2", L"a", L"z", L"3", "[a]\rx=1\rz=3\r[b]\ry=2"},
      {"[a]\rx=1\r\n[b]\ny=2", L"b", L"y", L"5", "[a]\rx=1\r\n[b]\ny=5"},
      {"[a]\r\nx=1\ry=2\n", L"c", L"k", L"v", "[a]\r\nx=1\ry=2\n[c]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    IniFile ini = IniFile::Parse(c.before);
    ASSERT_TRUE(ini.Set(c.section, c.key, c.value));
    EXPECT_EQ(ini.Serialize(), c.after) << c.before;
  }
  IniFile ini = IniFile::Parse("[a]\nx=1\n");
  // Stored as given, this value would add a section of its own on the next read. Set refuses it
  // and leaves the content as it was.
  EXPECT_FALSE(ini.Set(L"a", L"x", L"1\n[evil]\ny=2"));
  EXPECT_EQ(ini.Serialize(), "[a]\nx=1\n");
}

TEST(IniFileTest, Utf16FileWithMarkIsReadAndWrittenBackAsUtf16) {
  const std::string bytes = "\xFF\xFE" + platform::WideToUtf16LeBytes(L"[param]\r\nname=中文\r\n");
  IniFile ini = IniFile::Parse(bytes);
  EXPECT_EQ(ini.Get(L"param", L"name").value_or(L""), L"中文");
  ini.Set(L"param", L"more", L"1");
  // The added line is encoded as UTF-16 as well and takes the CR LF of its neighbours; the mark
  // stays in front just once.
  EXPECT_EQ(ini.Serialize(),
            "\xFF\xFE" + platform::WideToUtf16LeBytes(L"[param]\r\nname=中文\r\nmore=1\r\n"));
}

class ProfileTest : public ::testing::Test {
 protected:
  std::wstring File() const { return folder.wstr() + L"/config.ini"; }
  TempFolder folder;
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault) {
  // The file does not exist yet. The default loses its trailing blanks, so "def  " comes back as
  // "def".
  EXPECT_EQ(GetPrivateProfileString(L"p", L"k", L"def  ", 260, File()), L"def");
  EXPECT_EQ(GetPrivateProfileInt(L"p", L"k", 3, File()), 3);
  WriteBytes(folder.path() / "config.ini", "");
  EXPECT_EQ(GetPrivateProfileString(L"p", L"k", L"d", 260, File()), L"d");
  // The header cut off at the end of the file must not spoil what stands before it: "other" is
  // still found.
  WriteBytes(folder.path() / "config.ini", "[p]\nother=1\n[trunc");
  EXPECT_EQ(GetPrivateProfileString(L"p", L"k", L"d", 260, File()), L"d");
  EXPECT_EQ(GetPrivateProfileString(L"p", L"other", L"d", 260, File()), L"1");
}

TEST_F(ProfileTest, ValuesAreCutToOneLessThanTheBuffer) {
  const std::wstring long3500(3500, L'x');
  ASSERT_TRUE(WritePrivateProfileString(L"param", L"recent", long3500, File()));
  struct Case {
    std::size_t buffer;
    std::size_t length;
  };
  // The size includes the closing null of a Windows buffer, so 260 leaves room for 259 characters.
  // A size of 0 must give an empty string; taking one from it unchecked would wrap round to a huge
  // length.
  const Case cases[] = {{3000, 2999}, {260, 259}, {259, 258}, {1, 0}, {0, 0}, {5000, 3500}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileString(L"param", L"recent", L"", c.buffer, File()).size(), c.length);
  }
  // The default is cut by the same rule: a buffer of 4 keeps three characters.
  EXPECT_EQ(GetPrivateProfileString(L"x", L"y", L"default", 4, File()), L"def");
}

TEST_F(ProfileTest, TheBufferCountsUtf16CodeUnits) {
  // The emoji takes two units of a Windows buffer; one that holds only half of it drops it.
  ASSERT_TRUE(WritePrivateProfileString(L"p", L"name", L"ab\U0001F600cd", File()));
  struct Case {
    std::size_t buffer;
    const wchar_t* expected;
  };
  // wchar_t holds the emoji in one element here, so counting elements would give wrong cuts. A
  // buffer of 4 has room for three units: a, b and half the emoji, which is dropped. With 5 there
  // are four units and the emoji fits whole.
  const Case cases[] = {
      {3, L"ab"}, {4, L"ab"}, {5, L"ab\U0001F600"}, {6, L"ab\U0001F600c"}, {7, L"ab\U0001F600cd"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPrivateProfileString(L"p", L"name", L"", c.buffer, File()), c.expected)
        << c.buffer;
    EXPECT_EQ(GetPrivateProfileString(L"p", L"missing", L"ab\U0001F600cd", c.buffer, File()),
              c.expected)
        << c.buffer;
  }
}

TEST_F(ProfileTest, AnEmptyValueKeepsTheIntegerDefault) {
  WriteBytes(folder.path() / "config.ini", "[param]\ndownloadfilethreadcount=\n");
  // The key exists but holds no number, so the answer is the caller's 10 and not 0.
  EXPECT_EQ(GetPrivateProfileInt(L"param", L"downloadfilethreadcount", 10, File()), 10);
}

TEST_F(ProfileTest, IntegersParseASignAndLeadingDigits) {
  struct Case {
    const wchar_t* stored;
    int expected;
  };
  // Without a digit after the sign the value is no number at all: the default, as Windows gives.
  const Case cases[] = {{L"42", 42}, {L"-7", -7}, {L"+5", 5},   {L"12abc", 12},
                        {L" 9 ", 9}, {L"0", 0},   {L"-0", 0},   {L"abc", 99},
                        {L"", 99},   {L"-", 99},  {L"- 5", 99}, {L"+x", 99}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WritePrivateProfileString(L"p", L"n", c.stored, File()));
    EXPECT_EQ(GetPrivateProfileInt(L"p", L"n", 99, File()), c.expected) << c.stored;
  }
}

TEST_F(ProfileTest, NarrowVariantsUseUtf8AndCutWholeCharacters) {
  const std::string file = folder.str() + "/adv.ini";
  ASSERT_TRUE(WritePrivateProfileString("广告1", "totalpopcount", "12", file));
  EXPECT_EQ(GetPrivateProfileInt("广告1", "TotalPopCount", 0, file), 12);
  ASSERT_TRUE(WritePrivateProfileString("p", "code", "中文", file));
  EXPECT_EQ(GetPrivateProfileString("p", "code", "", 255, file), "中文");
  // The narrow size counts bytes. A buffer of 5 leaves four, and each of these characters takes
  // three in UTF-8, so only the first fits and no piece of the second is returned.
  EXPECT_EQ(GetPrivateProfileString("p", "code", "", 5, file), "中");
}

TEST_F(ProfileTest, AFileThatCannotBeReadIsNeverReplaced) {
  std::filesystem::create_directory(folder.path() / "dir.ini");
  // A directory can be neither read as an INI file nor replaced by one, so the write has to report
  // failure and leave it in place.
  EXPECT_FALSE(WritePrivateProfileString(L"p", L"k", L"v", folder.wstr() + L"/dir.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "dir.ini"));
  // The parent folders are missing too, which makes the write fail.
  EXPECT_FALSE(WritePrivateProfileString(L"p", L"k", L"v", folder.wstr() + L"/no/such/x.ini"));
}

TEST_F(ProfileTest, APipeInPlaceOfTheFileNeitherHangsNorIsReplaced) {
  ASSERT_EQ(::mkfifo((folder.path() / "config.ini").c_str(), 0600), 0);
  // Opening a pipe for reading normally waits for a writer, and there is none here. A blocking
  // open would show up as a test that never ends, not as a failed check.
  EXPECT_EQ(GetPrivateProfileString(L"p", L"k", L"d", 260, File()), L"d");
  EXPECT_FALSE(WritePrivateProfileString(L"p", L"k", L"v", File()));
  EXPECT_TRUE(std::filesystem::is_fifo(folder.path() / "config.ini"));
}

TEST_F(ProfileTest, ARefusedWriteLeavesNoFileBehind) {
  EXPECT_FALSE(WritePrivateProfileString(L"p", L"k", L"two\nlines", File()));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "config.ini"));
  // An empty folder also rules out a temporary file left over from the refused write.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads are still
    // running.
    threads.emplace_back([this, t] {
      for (int k = 0; k < kKeys; ++k) {
        // The result is not checked here; a failed write shows up below as a missing key.
        WritePrivateProfileString(L"s" + std::to_wstring(t), L"k" + std::to_wstring(k), L"v",
                                  File());
      }
    });
  }
  // All writers must be done before the keys are read and the files counted.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(GetPrivateProfileString(L"s" + std::to_wstring(t), L"k" + std::to_wstring(k), L"",
                                        10, File()),
                L"v");
    }
  }
  // No temporary file is left behind.
  int files = 0;
  // Counts every entry in the folder, so anything besides config.ini makes the total more than
  // one.
  for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(folder.path())) {
    ++files;
  }
  EXPECT_EQ(files, 1);
}

}  // namespace
