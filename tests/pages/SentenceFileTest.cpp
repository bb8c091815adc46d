/*
 * Checks how edited sentences become the bytes of a subtitle, text or doc file, and how those
 * bytes reach the disk. The first tests compare pure functions with tables of input and expected
 * output: time stamps, file bytes, extensions and proposed names. The later ones save into a
 * temporary folder of their own and read back what is there, including after saves that must fail.
 * The rule behind the failing saves is that the old file stays as it was and the caller gets
 * false.
 */
#include "pages/SentenceFile.h"

#include "base/JsonHelper.h"
#include "media/RecognitionDocument.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;

// A text that does not parse is recorded as a failure but does not stop the test, which goes on
// with whatever the value then holds.
Json::Value Sentences(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJson(text, value));
  return value;
}

TEST(SentenceFileTest, SrtTimes) {
  struct Case {
    int64_t ms;
    const char* text;
  };
  // 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 s + 4 ms. Hours run on past a day and may
  // take three digits, as 360000000 ms gives 100, and a time below zero is written as zero.
  const std::vector<Case> cases = {
      {0, "00:00:00,000"},        {1500, "00:00:01,500"},     {3723004, "01:02:03,004"},
      {86399999, "23:59:59,999"}, {86400000, "24:00:00,000"}, {360000000, "100:00:00,000"},
      {-20, "00:00:00,000"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSrtTime(c.ms), c.text) << c.ms;
}

TEST(SentenceFileTest, FileBytesByKind) {
  // Items point into this array by index and bring their own text; the times come from here. The
  // second entry has its times as strings, with the end before the begin, and the last begins at
  // 90000000 ms, which is 25 h.
  const Json::Value sentences = Sentences(R"([
    {"text":"你好","begin_time":1500,"end_time":3250},
    {"text":"第二句","begin_time":"3000","end_time":"2000"},
    {"text":"","begin_time":4000,"end_time":5000},
    {"text":"晚","begin_time":90000000,"end_time":90001000}
  ])");
  struct Case {
    const char* name;
    std::vector<SentenceItemText> items;
    int kind;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"the example block",
       {{0, "你好"}},
       SENTENCE_FILE_SRT,
       "1\r\n00:00:01,500 --> 00:00:03,250\r\n你好\r\n\r\n"},
      {"overlapping times stay, a reversed end becomes the begin",
       {{0, "你好"}, {1, "第二句"}},
       SENTENCE_FILE_SRT,
       "1\r\n00:00:01,500 --> 00:00:03,250\r\n你好\r\n\r\n"
       "2\r\n00:00:03,000 --> 00:00:03,000\r\n第二句\r\n\r\n"},
      // Players and editors expect the cues numbered 1 to n.
      {"a cleared first sentence leaves no gap in the numbers",
       {{0, ""}, {1, "第二句"}, {3, "晚"}},
       SENTENCE_FILE_SRT,
       "1\r\n00:00:03,000 --> 00:00:03,000\r\n第二句\r\n\r\n"
       "2\r\n25:00:00,000 --> 25:00:01,000\r\n晚\r\n\r\n"},
      {"a cleared sentence in the middle leaves no gap either",
       {{0, "你好"}, {1, ""}, {3, "晚"}},
       SENTENCE_FILE_SRT,
       "1\r\n00:00:01,500 --> 00:00:03,250\r\n你好\r\n\r\n"
       "2\r\n25:00:00,000 --> 25:00:01,000\r\n晚\r\n\r\n"},
      {"typed line breaks of every kind become CR LF",
       {{0, "a\rb\nc\r\nd"}},
       SENTENCE_FILE_TEXT,
       "a\r\nb\r\nc\r\nd\r\n"},
      {"doc holds the text bytes",
       {{0, "你好"}, {1, "第二句"}},
       SENTENCE_FILE_DOC,
       "你好\r\n第二句\r\n"},
      {"index outside the array",
       {{7, "x"}, {-1, "y"}, {0, "你好"}},
       SENTENCE_FILE_TEXT,
       "你好\r\n"},
      {"no sentences", {}, SENTENCE_FILE_SRT, ""},
      // Return pressed twice in a sentence: a blank line would end the cue and leave the rest
      // as a block without times.
      {"a cue's text holds no blank line",
       {{0, "你好\n\n第二行\r\n \u3000\t\r\n三\n"}, {1, "\n\n"}, {3, "\r\n晚"}},
       SENTENCE_FILE_SRT,
       "1\r\n00:00:01,500 --> 00:00:03,250\r\n你好\r\n第二行\r\n三\r\n\r\n"
       "2\r\n25:00:00,000 --> 25:00:01,000\r\n晚\r\n\r\n"},
      {"a text file keeps the blank lines",
       {{0, "你好\n\n第二行"}},
       SENTENCE_FILE_TEXT,
       "你好\r\n\r\n第二行\r\n"},
  };
  // The whole byte string is compared, so a missing CR, a wrong cue number or a lost blank line
  // between cues fails the case that is named in the message.
  for (const Case& c : cases) {
    EXPECT_EQ(BuildSentenceFileBytes(c.items, sentences, c.kind), c.bytes) << c.name;
  }
  // With a null value instead of an array, index 0 is outside it too, so the item is dropped and
  // nothing is written.
  EXPECT_EQ(BuildSentenceFileBytes({{0, "x"}}, Json::Value(), SENTENCE_FILE_TEXT), "");
}

TEST(SentenceFileTest, KindAndExtensionOfPaths) {
  struct Case {
    const wchar_t* path;
    int kind;
    int wantedKind;
    const wchar_t* withExtension;
  };
  // The extension is matched without regard to case and looked for in the last path component
  // alone, so the dot in /x.srt/ does not count. A path without one is of the text kind. A name
  // that is just ".srt" has no extension either, so the new one is appended; otherwise the last
  // extension is replaced.
  const std::vector<Case> cases = {
      {L"/o/a.SRT", SENTENCE_FILE_SRT, SENTENCE_FILE_TEXT, L"/o/a.txt"},
      {L"/o/a.txt", SENTENCE_FILE_TEXT, SENTENCE_FILE_SRT, L"/o/a.srt"},
      {L"/o/a.Doc", SENTENCE_FILE_DOC, SENTENCE_FILE_DOC, L"/o/a.doc"},
      {L"/o/a", SENTENCE_FILE_TEXT, SENTENCE_FILE_SRT, L"/o/a.srt"},
      {L"/x.txt/notes.txt", SENTENCE_FILE_TEXT, SENTENCE_FILE_SRT, L"/x.txt/notes.srt"},
      {L"/x.srt/notes", SENTENCE_FILE_TEXT, SENTENCE_FILE_DOC, L"/x.srt/notes.doc"},
      {L"/o/a.txt.txt", SENTENCE_FILE_TEXT, SENTENCE_FILE_SRT, L"/o/a.txt.srt"},
      {L"/o/.srt", SENTENCE_FILE_TEXT, SENTENCE_FILE_TEXT, L"/o/.srt.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SentenceFileKindOfPath(c.path), c.kind) << c.path;
    EXPECT_EQ(ApplySentenceFileExtension(c.path, c.wantedKind), c.withExtension) << c.path;
  }
}

TEST(SentenceFileTest, SaveAsProposal) {
  std::tm time{};
  // tm_mon counts from zero, so 2 is written as 03月.
  time.tm_mon = 2;
  time.tm_mday = 3;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  EXPECT_EQ(ProposeSaveAsName(L"meeting.mp3", time), L"meeting_03月-03日 09时05分07秒");
  EXPECT_EQ(ProposeSaveAsName(L"meeting", time), L"meeting_03月-03日 09时05分07秒");
  // One extension is taken off, not two.
  EXPECT_EQ(ProposeSaveAsName(L"a.mp3.mp3", time), L"a.mp3_03月-03日 09时05分07秒");
}

TEST(SentenceFileTest, SaveAsProposalOfALongNameFitsWithItsExtension) {
  std::tm time{};
  time.tm_mon = 11;
  time.tm_mday = 15;
  // In UTF-8 this tail takes 28 bytes, and ".txt" 4 more. Of the 255 bytes a file name may have,
  // 223 are left for the start of the input name, so each of the names below has to be cut.
  const std::wstring tail = L"_12月-15日 00时00分00秒";
  // Input names of up to 255 bytes in one-, three- and four-byte characters.
  const std::wstring names[] = {std::wstring(251, L'a') + L".mp3",
                                std::wstring(83, L'录') + L".wav",
                                L"x" + std::wstring(62, L'😀') + L".m4a", std::wstring(255, L'b')};
  TempFolder folder;
  for (const std::wstring& name : names) {
    const std::wstring proposal = ProposeSaveAsName(name, time);
    SCOPED_TRACE(platform::WideToUtf8String(proposal));
    // Guards the subtractions below: the sizes are unsigned, so a proposal shorter than the tail
    // would wrap round and make substr throw.
    ASSERT_GT(proposal.size(), tail.size());
    EXPECT_EQ(proposal.substr(proposal.size() - tail.size()), tail);
    // What is kept must be an unchanged beginning of the input name; a cut through the middle of a
    // multi-byte character would show here.
    EXPECT_EQ(name.substr(0, proposal.size() - tail.size()),
              proposal.substr(0, proposal.size() - tail.size()));
    const std::wstring saved = folder.wstr() + L"/" + proposal + L".txt";
    EXPECT_TRUE(WriteSentenceFile(saved, "text")) << "the proposal with its type cannot be saved";
  }
}

// Every name the file system takes can be saved, however little room it leaves: the write's
// temporary name beside it does not grow with it.
TEST(SentenceFileTest, EveryNameTheFileSystemTakesIsSaved) {
  // The limit is 255 bytes of UTF-8, not characters: 251 + 4 fits and 252 + 4 does not, while 84
  // three-byte characters with their extension are too long at only 88 characters.
  const struct {
    std::wstring name;
    bool fits;
  } cases[] = {
      {std::wstring(250, L'a') + L".srt", true},
      {std::wstring(251, L'a') + L".txt", true},
      {std::wstring(83, L'录') + L"ab.doc", true},  // 249 + 6 bytes
      {std::wstring(252, L'a') + L".txt", false},
      {std::wstring(84, L'录') + L".srt", false},  // 252 + 4 bytes
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::wstring path = folder.wstr() + L"/" + c.name;
    SCOPED_TRACE(platform::WideToUtf8String(c.name).size());
    // The check made beforehand and the write itself must agree, or a name would be accepted and
    // then fail to save.
    EXPECT_EQ(SaveNameFits(path), c.fits);
    EXPECT_EQ(WriteSentenceFile(path, "text"), c.fits);
    // With an error code, exists gives false for a name that is too long instead of throwing.
    std::error_code error;
    EXPECT_EQ(std::filesystem::exists(platform::WideToUtf8String(path), error), c.fits);
  }
  // Nothing else is left beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            3);
}

TEST(SentenceFileTest, SaveReplacesTheFileWhole) {
  TempFolder folder;
  folder.Write("r.srt", "old result");
  // The new content is shorter than the old, so bytes left over from "old result" would be
  // noticed.
  EXPECT_TRUE(WriteSentenceFile(folder.Wide("r.srt"), "new"));
  EXPECT_EQ(ReadBytes(folder.path() / "r.srt"), "new");
  EXPECT_TRUE(WriteSentenceFile(folder.Wide("empty.txt"), ""));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "empty.txt"));
}

TEST(SentenceFileTest, FailedSaveKeepsTheOldFileAndSaysSo) {
  TempFolder folder;
  folder.Write("r.txt", "recognised text");
  folder.Write("plain", "a file where a folder should be");
  // Three paths that cannot be written: the parent is a regular file, the parent is missing, and
  // the path is empty.
  EXPECT_FALSE(WriteSentenceFile(folder.Wide("plain/r.txt"), "edited"));
  EXPECT_FALSE(WriteSentenceFile(folder.Wide("missing/r.txt"), "edited"));
  EXPECT_FALSE(WriteSentenceFile(L"", "edited"));
  // Root is not held back by the folder's mode, so the save would succeed there.
  if (geteuid() != 0) {
    // The folder takes no new entries now, although r.txt itself could still be written in place.
    // The mode is put back afterwards so that entries can be removed again.
    ASSERT_EQ(chmod(folder.Utf8().c_str(), 0555), 0);
    EXPECT_FALSE(WriteSentenceFile(folder.Wide("r.txt"), "edited"));
    chmod(folder.Utf8().c_str(), 0755);
  }
  EXPECT_EQ(ReadBytes(folder.path() / "r.txt"), "recognised text");
}

// A file-size limit makes the write fail part-way, as a full disk does.
TEST(SentenceFileTest, FullDiskKeepsTheOldFile) {
  TempFolder folder;
  folder.Write("r.srt", "recognised text");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
  // the write returns an error instead.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Just the soft limit is lowered, so the old value can be restored without privileges. The 65536
  // bytes below go well past 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = WriteSentenceFile(folder.Wide("r.srt"), std::string(1 << 16, 'x'));
  // Limit and handler are restored before the first check, because they hold for the whole
  // process, including what the test program itself writes.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(folder.path() / "r.srt"), "recognised text");
}

}  // namespace
