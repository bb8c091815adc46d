/*
 * Drives the logger through its calls and judges it mainly by the files it leaves on disk. The
 * fixture gives each test a temporary folder, a clock that moves only by hand and a logger pointed
 * at both. Tests log entries and then call Shutdown or WaitUntilWritten before reading, because a
 * separate thread writes the files. To fill the queue at will, some tests put a plain file where a
 * folder is needed, which holds the writer up. A replaced global operator new lets one test make a
 * chosen allocation fail.
 */
#include "base/Logger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ProgramPath.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

// Allocation failure on demand, for the calling thread only: the countdown reaches zero at the
// allocation that fails. Delete is replaced too, so sanitizers see one allocator.
namespace {
// With 2 set, two allocations succeed and the third throws; -1 means that no failure is armed.
thread_local long g_allocationsBeforeFailure = -1;
}

void* operator new(std::size_t size) {
  if (g_allocationsBeforeFailure == 0) {
    // Disarming before the throw makes the failure happen once only, and lets the test tell from
    // the -1 that it was reached.
    g_allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (g_allocationsBeforeFailure > 0) --g_allocationsBeforeFailure;
  // malloc(0) may return null, which would look like exhausted memory, while operator new has to
  // return a real pointer even for size 0.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Forwarding to the single-object form makes an array allocation count once in the same countdown.
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
// Going through the throwing form lets an armed failure reach nothrow callers too, as a null
// pointer.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

constexpr int kWaitMs = 10000;

// A clock the test moves by hand; read from the writer thread too.
struct ManualClock {
  std::atomic<int> day{5};
  std::function<LogTime()> Function() {
    // The closure keeps a pointer to this clock, so the clock has to outlive every logger that was
    // given it.
    return [this] { return LogTime{2026, 3, day.load(), 7, 8, 9}; };
  }
};

// The entries of a log file as text; the byte-order mark must be the first two bytes and
// appear only once.
std::wstring ReadLogText(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  // The marker text matches no entry, so a search for an expected entry fails with a readable
  // reason. A check that some text is absent would still pass on it, so such checks need another
  // one beside them that finds something.
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return L"<no BOM>";
  return platform::Utf16LeBytesToWide(bytes.substr(2));
}

// Matches do not overlap, since the search resumes after the whole needle. The needle must not be
// empty, or the search would stay in place forever.
int CountOccurrences(const std::wstring& text, const std::wstring& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::wstring::npos;
       at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is set before anything is logged, so the fixture's entries are dated 2026-03-05
    // and land in DayFile(5) until a test moves the day.
    logger.SetClock(clock.Function());
    ASSERT_TRUE(logger.SetLogFile(folder.wstr() + L"/QvAudio.log"));
  }
  // A second logger of its own in `own`, dated by the test's clock.
  void Configure(Logger& log, const TempFolder& own, const std::wstring& name = L"/QvAudio.log") {
    log.SetClock(clock.Function());
    log.SetLogFile(own.wstr() + name);
  }
  // The fixed "0" in the name limits this to one-digit days: 5 gives "QvAudio2026-03-05.log".
  fs::path DayFile(int day) const {
    return folder.path() / ("QvAudio2026-03-0" + std::to_string(day) + ".log");
  }

  // The order of these members matters: they are destroyed in reverse, so the logger goes first,
  // while the clock its function points to and the folder it writes to still exist.
  TempFolder folder;
  ManualClock clock;
  Logger logger;
};

TEST_F(LoggerTest, EntryHasTheExactHeaderAndTheFileStartsWithOneByteOrderMark) {
  ASSERT_TRUE(LogFormat(&logger, 42, 2, L"/src/base/Some.cpp", L"count %d of %ls", 3, L"中文"));
  logger.Shutdown();

  // The header carries the thread that logged the entry, here the test's own, although another
  // thread writes the file. The source path is reduced to its last part.
  const std::wstring expected = L"2026-03-05 07:08:09 | ERROR | ThreadID:" +
                                std::to_wstring(gettid()) +
                                L" | File: Some.cpp | Line:42:count 3 of 中文\r\n";
  EXPECT_EQ(ReadLogText(DayFile(5)), expected);
}

TEST_F(LoggerTest, LevelWordsAndSourceNames) {
  struct Case {
    int level;
    const wchar_t* source;
    const wchar_t* expected;
  };
  // The words are compared as they stand in the log, "UNKOWN" included. Write is called directly
  // here and takes level 9, whereas LogFormat and LogText refuse a level above maxLevel, as the
  // next test shows.
  const Case cases[] = {
      {1, L"a.cpp", L"| DEAD | ThreadID:"},      {2, L"C:\\x\\b.cpp", L"| ERROR | ThreadID:"},
      {3, L"/x/y/c.cpp", L"| WARN | ThreadID:"}, {4, L"d.cpp", L"| INFO | ThreadID:"},
      {5, L"e.cpp", L"| DEBUG | ThreadID:"},     {9, L"f.cpp", L"| UNKOWN | ThreadID:"},
  };
  for (const Case& c : cases) logger.Write(c.level, c.source, 1, L"x");
  logger.Shutdown();
  const std::wstring text = ReadLogText(DayFile(5));
  for (const Case& c : cases) EXPECT_NE(text.find(c.expected), std::wstring::npos) << c.expected;
  EXPECT_NE(text.find(L"| File: b.cpp |"), std::wstring::npos);
  EXPECT_NE(text.find(L"| File: c.cpp |"), std::wstring::npos);
}

TEST_F(LoggerTest, LevelsOutsideOneToMaximumAreDropped) {
  struct Case {
    int maxLevel;
    int level;
    bool written;
  };
  // Level 0 is below the range, and the maximum itself is still allowed: with a maximum of 3,
  // level 3 is written and level 4 is not.
  const Case cases[] = {{5, 0, false}, {5, 1, true},  {5, 5, true},
                        {5, 6, false}, {3, 4, false}, {3, 3, true}};
  for (const Case& c : cases) {
    TempFolder own;
    Logger log;
    Configure(log, own, L"/L.log");
    log.maxLevel = c.maxLevel;
    EXPECT_EQ(LogFormat(&log, 1, c.level, L"f.cpp", L"formatted"), c.written) << c.level;
    // LogText takes its arguments in another order than LogFormat: the level comes before the
    // logger, and the line number comes last.
    EXPECT_EQ(LogText(c.level, &log, L"f.cpp", L"text", 1), c.written) << c.level;
    log.Shutdown();
    // Both calls were refused or both accepted, so the file's mere existence tells the result: a
    // refused entry may not even create it.
    EXPECT_EQ(fs::exists(own.path() / "L2026-03-05.log"), c.written) << c.level;
  }
  EXPECT_FALSE(LogFormat(nullptr, 1, 2, L"f.cpp", L"no logger"));
  EXPECT_FALSE(LogText(2, nullptr, L"f.cpp", L"no logger", 1));
  EXPECT_FALSE(LogFormat(&logger, 1, 2, L"f.cpp", nullptr));
}

TEST_F(LoggerTest, SetLogFileSplitsFolderAndStem) {
  struct Case {
    std::wstring relative;
    bool accepted;
    std::string expectedFile;
  };
  // Only the part after the last dot is taken off, and the file ends in ".log" whatever the
  // extension was: "b.c.txt" becomes "b.c", the date and ".log". The subfolder "a" has to be
  // created on the way.
  const std::vector<Case> cases = {
      {L"/a/b.log", true, "a/b2026-03-05.log"},
      {L"/a/b.c.txt", true, "a/b.c2026-03-05.log"},
      {L"/noext", true, "noext2026-03-05.log"},
  };
  for (const Case& c : cases) {
    TempFolder own;
    Logger log;
    log.SetClock(clock.Function());
    EXPECT_EQ(log.SetLogFile(own.wstr() + c.relative), c.accepted);
    log.Write(4, L"f.cpp", 1, L"x");
    log.Shutdown();
    EXPECT_TRUE(fs::exists(own.path() / c.expectedFile)) << c.expectedFile;
  }
  // A path without a folder is refused and leaves the earlier setting in force, so the next entry
  // still arrives in the fixture's file.
  EXPECT_FALSE(logger.SetLogFile(L"nofolder.log"));
  logger.Write(4, L"f.cpp", 1, L"still here");
  logger.Shutdown();
  EXPECT_NE(ReadLogText(DayFile(5)).find(L"still here"), std::wstring::npos);
}

TEST_F(LoggerTest, ReopeningANonEmptyFileAppendsWithoutASecondMark) {
  logger.Write(4, L"f.cpp", 1, L"first");
  // The first logger has to finish before the second one opens the same file; otherwise the order
  // of the two entries would be open.
  logger.Shutdown();
  Logger second;
  second.SetClock(clock.Function());
  second.SetLogFile(folder.wstr() + L"/QvAudio.log");
  second.Write(4, L"f.cpp", 1, L"second");
  second.Shutdown();

  const std::string bytes = ReadBytes(DayFile(5));
  // The search starts at byte 2, past the one mark that belongs there.
  EXPECT_EQ(bytes.find("\xFF\xFE", 2), std::string::npos);
  const std::wstring text = ReadLogText(DayFile(5));
  EXPECT_LT(text.find(L"first"), text.find(L"second"));
}

TEST_F(LoggerTest, EveryQueuedEntryIsWrittenAtShutdown) {
  // 800 entries stay below the 1001 that may wait, so none can be dropped however slow the writer
  // is.
  for (int i = 0; i < 800; ++i) logger.Write(4, L"f.cpp", i, L"entry");
  logger.Shutdown();
  EXPECT_FALSE(logger.Write(4, L"f.cpp", 1, L"after shutdown"));
  const std::wstring text = ReadLogText(DayFile(5));
  EXPECT_EQ(CountOccurrences(text, L"entry\r\n"), 800);
  EXPECT_EQ(text.find(L"after shutdown"), std::wstring::npos);
}

TEST_F(LoggerTest, TheDayChangeIsNoticedOnTheNextEntry) {
  logger.Write(4, L"f.cpp", 1, L"before midnight");
  // The day moves without waiting for the first entry to reach the disk. That entry still belongs
  // to day 5, so its date has to be taken when it is logged and not when it is written.
  clock.day = 6;
  logger.Write(4, L"f.cpp", 2, L"after midnight");
  logger.Shutdown();
  EXPECT_NE(ReadLogText(DayFile(5)).find(L"before midnight"), std::wstring::npos);
  EXPECT_EQ(ReadLogText(DayFile(5)).find(L"after midnight"), std::wstring::npos);
  EXPECT_NE(ReadLogText(DayFile(6)).find(L"after midnight"), std::wstring::npos);
}

TEST_F(LoggerTest, AnEarlyEntryDoesNotKeepTheLogInTheEarlyFolder) {
  TempFolder later;
  logger.Write(4, L"f.cpp", 1, L"early");
  // Without this wait the early entry could still be queued when the folder changes, and would
  // then be written to the new one.
  ASSERT_TRUE(logger.WaitUntilWritten(kWaitMs));
  logger.SetLogFile(later.wstr() + L"/QvAudio.log");
  logger.Write(4, L"f.cpp", 2, L"configured");
  logger.Shutdown();
  EXPECT_NE(ReadLogText(DayFile(5)).find(L"early"), std::wstring::npos);
  EXPECT_NE(ReadLogText(later.path() / "QvAudio2026-03-05.log").find(L"configured"),
            std::wstring::npos);
  EXPECT_EQ(ReadLogText(DayFile(5)).find(L"configured"), std::wstring::npos);
}

TEST_F(LoggerTest, AFullQueueDropsTheOldestEntry) {
  // A folder below a plain file can never be created, so the writer cannot take entries.
  WriteBytes(folder.path() / "plain", "x");
  logger.SetLogFile(folder.wstr() + L"/plain/log/QvAudio.log");
  // These are 1002 entries, one more than can wait, so exactly entry 0 is lost.
  for (int i = 0; i <= 1001; ++i) {
    logger.Write(4, L"f.cpp", 1, L"entry " + std::to_wstring(i) + L";");
  }
  EXPECT_EQ(logger.DroppedCount(), 1u);
  // A usable folder has to be set before Shutdown: the waiting entries then go there, whereas
  // Shutdown with an unusable folder gives them up.
  logger.SetLogFile(folder.wstr() + L"/QvAudio.log");
  logger.Shutdown();
  const std::wstring text = ReadLogText(DayFile(5));
  EXPECT_EQ(text.find(L"entry 0;"), std::wstring::npos);
  EXPECT_NE(text.find(L"entry 1;"), std::wstring::npos);
  EXPECT_NE(text.find(L"entry 1001;"), std::wstring::npos);
  // The semicolon before the line end limits the count to this test's entries; the logger's own
  // line about dropped entries ends differently.
  EXPECT_EQ(CountOccurrences(text, L";\r\n"), 1001);
}

// The writer is held up by a log folder that cannot be made, `count` entries are logged, and
// the folder is set right again.
void LogWhileHeldUp(Logger& log, const TempFolder& folder, int count, const std::wstring& tag) {
  // The caller must have created the plain file "plain" in the folder beforehand, or this path
  // could be created and nothing would be held up.
  log.SetLogFile(folder.wstr() + L"/plain/log/QvAudio.log");
  // The closing semicolon keeps a later search for "first 5" from matching "first 50".
  for (int i = 0; i < count; ++i) log.Write(4, L"f.cpp", 1, tag + std::to_wstring(i) + L";");
  log.SetLogFile(folder.wstr() + L"/QvAudio.log");
  // A failed ASSERT here leaves only this helper; the calling test goes on.
  ASSERT_TRUE(log.WaitUntilWritten(kWaitMs));
}

TEST_F(LoggerTest, DroppedEntriesAreToldInOneLineOnceTheWriterCatchesUp) {
  WriteBytes(folder.path() / "plain", "x");
  // Of the entries 0 to 1005 the newest 1001 survive, so 0 to 4 are lost and 5 is the oldest one
  // left.
  LogWhileHeldUp(logger, folder, 1001 + 5, L"first ");
  logger.Write(4, L"f.cpp", 1, L"caught up");
  // The first flood has to be over, with its line written, before the second begins, so that the
  // two losses are told separately as 5 and 1.
  ASSERT_TRUE(logger.WaitUntilWritten(kWaitMs));
  LogWhileHeldUp(logger, folder, 1001 + 1, L"second ");
  logger.Shutdown();

  const std::wstring text = ReadLogText(DayFile(5));
  EXPECT_EQ(CountOccurrences(text, L"suppressed"), 2) << "one line per catching up";
  const std::size_t firstNote = text.find(L"Logger: suppressed 5 entries over ");
  const std::size_t secondNote = text.find(L"Logger: suppressed 1 entry over ");
  ASSERT_NE(firstNote, std::wstring::npos) << text.substr(text.size() - 300);
  ASSERT_NE(secondNote, std::wstring::npos);
  // After the survivors of its own flood, before anything logged later.
  EXPECT_LT(text.find(L"first 1005;"), firstNote);
  EXPECT_LT(firstNote, text.find(L"caught up"));
  EXPECT_LT(text.find(L"second 1001;"), secondNote);
  // An entry of the log like any other, dated by the log's clock.
  const std::size_t lineStart = text.rfind(L"\r\n", firstNote) + 2;
  // The time takes 19 characters, " | " three, "WARN" four and the space one, which makes 27.
  EXPECT_EQ(text.substr(lineStart, 27), L"2026-03-05 07:08:09 | WARN ");
  EXPECT_NE(text.find(L" | File: Logger.cpp | Line:", lineStart), std::wstring::npos);
  EXPECT_NE(text.find(L"from 07:08:09: more than 1001 were waiting and the oldest were dropped\r\n",
                      firstNote),
            std::wstring::npos);
  EXPECT_EQ(text.find(L"first 4;"), std::wstring::npos);
  EXPECT_NE(text.find(L"first 5;"), std::wstring::npos);
}

TEST_F(LoggerTest, AppendingToAFileCutInTheMiddleOfAUnitStartsOnAWholeUnit) {
  // A crash or a full disk can end a day's file anywhere, also in the middle of a UTF-16 unit.
  const std::string entry = platform::WideToUtf16LeBytes(L"earlier entry\r\n");
  // The files are 37, 3 and 1 bytes long, all odd: the whole entry takes 30 bytes after the 2 of
  // the mark. The last one is cut within the mark itself.
  const std::string cases[] = {
      std::string("\xFF\xFE") + entry + entry.substr(0, 5),
      std::string("\xFF\xFE") + entry.substr(0, 1),
      std::string("\xFF"),
  };
  for (const std::string& existing : cases) {
    TempFolder own;
    WriteBytes(own.path() / "QvAudio2026-03-05.log", existing);
    Logger log;
    Configure(log, own);
    log.Write(4, L"f.cpp", 1, L"appended later");
    log.Shutdown();
    const std::string bytes = ReadBytes(own.path() / "QvAudio2026-03-05.log");
    ASSERT_EQ(bytes.size() % 2, 0u) << existing.size();
    // What was there before stays byte for byte; the file may be evened out only by appending.
    EXPECT_EQ(bytes.substr(0, existing.size()), existing);
    // The bytes are converted directly because ReadLogText insists on a whole mark, and the third
    // file began with only half of one.
    EXPECT_NE(platform::Utf16LeBytesToWide(bytes).find(L"appended later\r\n"), std::wstring::npos)
        << existing.size();
  }
}

TEST_F(LoggerTest, AnUnwritableFolderDoesNotHoldUpShutdown) {
  WriteBytes(folder.path() / "plain", "x");
  logger.SetLogFile(folder.wstr() + L"/plain/QvAudio.log");
  logger.Write(4, L"f.cpp", 1, L"lost");
  // The entry cannot be written, so the wait has to run out and say so.
  EXPECT_FALSE(logger.WaitUntilWritten(50));
  logger.Shutdown();
  // After Shutdown nothing is waiting any more, so even a wait of zero succeeds, although the
  // entry was lost and not written.
  EXPECT_TRUE(logger.WaitUntilWritten(0));
}

TEST_F(LoggerTest, RotationTakesTheFirstFreeNumber) {
  struct Case {
    std::vector<std::string> existing;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "QvAudio2026-03-05(1).log"},
      {{"QvAudio2026-03-05(1).log"}, "QvAudio2026-03-05(2).log"},
      {{"QvAudio2026-03-05(1).log", "QvAudio2026-03-05(2).log"}, "QvAudio2026-03-05(3).log"},
  };
  for (const Case& c : cases) {
    TempFolder own;
    for (const std::string& name : c.existing) WriteBytes(own.path() / name, "old");
    Logger log;
    Configure(log, own);
    log.fileSizeLimit = 1000;
    // The size is looked at on the 1000th entry only, so the 1001st starts the new file.
    for (int i = 0; i < 1001; ++i) log.Write(4, L"f.cpp", i, L"line");
    log.Shutdown();
    const std::wstring rotated = ReadLogText(own.path() / c.expected);
    EXPECT_EQ(CountOccurrences(rotated, L"line\r\n"), 1000) << c.expected;
    EXPECT_EQ(CountOccurrences(ReadLogText(own.path() / "QvAudio2026-03-05.log"), L"line\r\n"), 1);
    // The numbered files from before keep their content, so rotation may not overwrite a name
    // already in use.
    for (const std::string& name : c.existing) EXPECT_EQ(ReadBytes(own.path() / name), "old");
  }
}

TEST_F(LoggerTest, AFileReachingExactlyTheSizeLimitIsMovedAside) {
  const std::wstring entry = L"2026-03-05 07:08:09 | INFO | ThreadID:" + std::to_wstring(gettid()) +
                             L" | File: f.cpp | Line:7:line\r\n";
  // The byte-order mark and the 1000 entries the size is looked at after.
  const uint32_t sizeAtCheck = 2 + 1000 * 2 * static_cast<uint32_t>(entry.size());
  struct Case {
    uint32_t limit;
    bool rotated;
  };
  // Reaching the limit is enough: a file of exactly that size is moved aside, while a limit one
  // byte higher leaves all 1001 entries in one file.
  const Case cases[] = {{sizeAtCheck - 1, true}, {sizeAtCheck, true}, {sizeAtCheck + 1, false}};
  for (const Case& c : cases) {
    TempFolder own;
    Logger log;
    Configure(log, own);
    log.fileSizeLimit = c.limit;
    // The line number stays 7 because a running one would change the length of the entries and
    // spoil the computed size.
    for (int i = 0; i < 1001; ++i) log.Write(4, L"f.cpp", 7, L"line");
    log.Shutdown();
    const fs::path rotated = own.path() / "QvAudio2026-03-05(1).log";
    const fs::path current = own.path() / "QvAudio2026-03-05.log";
    EXPECT_EQ(fs::exists(rotated), c.rotated) << c.limit;
    if (c.rotated) {
      EXPECT_EQ(fs::file_size(rotated), sizeAtCheck) << c.limit;
      EXPECT_EQ(CountOccurrences(ReadLogText(current), L"line\r\n"), 1) << c.limit;
    } else {
      EXPECT_EQ(CountOccurrences(ReadLogText(current), L"line\r\n"), 1001) << c.limit;
    }
  }
}

TEST_F(LoggerTest, AMessageOverTheCapIsCutAndMarkedOnBothPaths) {
  const std::size_t cap = Logger::kMaxTextChars;
  struct Case {
    std::size_t length;
    bool formatted;
  };
  // The brackets put around the message add two characters, so a length of cap already makes a
  // text of cap + 2 and is cut.
  const Case cases[] = {{cap, false},    {cap, true},       {cap + 1, false},
                        {cap + 1, true}, {10 * cap, false}, {10 * cap, true}};
  for (const Case& c : cases) {
    TempFolder own;
    Logger log;
    Configure(log, own);
    const std::wstring message(c.length, L'a');
    if (c.formatted) {
      EXPECT_TRUE(LogFormat(&log, 1, 4, L"f.cpp", L"<%ls>", message.c_str()));
    } else {
      EXPECT_TRUE(log.Write(4, L"f.cpp", 1, L"<" + message + L">"));
    }
    log.Write(4, L"f.cpp", 2, L"next");
    log.Shutdown();
    const std::wstring text = ReadLogText(own.path() / "QvAudio2026-03-05.log");
    const std::size_t start = text.find(L"Line:1:<");
    ASSERT_NE(start, std::wstring::npos) << c.length << " formatted " << c.formatted;
    const std::size_t end = text.find(L"\r\n", start);
    // The 7 skips "Line:1:", so the body begins with the opening bracket.
    const std::wstring body = text.substr(start + 7, end - start - 7);
    if (c.length + 2 <= cap) {
      EXPECT_EQ(body, L"<" + message + L">");
    } else {
      // The cut keeps cap characters, the opening bracket and cap - 1 letters, and the mark is
      // added on top of them.
      EXPECT_EQ(body, L"<" + std::wstring(cap - 1, L'a') + Logger::kCutMark)
          << c.length << " formatted " << c.formatted;
    }
    EXPECT_NE(text.find(L"Line:2:next\r\n"), std::wstring::npos);
  }
}

// Every allocation the caller's side of an entry makes fails in turn: the call returns false
// instead of throwing, only that entry is lost, and the entries around it stay intact.
TEST_F(LoggerTest, AnAllocationFailureLosesOnlyThatEntry) {
  int lost = 0;
  int written = 0;
  for (long failAt = 0; failAt < 64; ++failAt) {
    // Each message is longer than any before it, so every buffer on the way has to grow.
    const std::wstring message = L"message " + std::to_wstring(failAt) + L";" +
                                 std::wstring(static_cast<std::size_t>(failAt) * 512, L'x');
    // The failure is armed only after the message is built, so the test's own strings do not use
    // up the countdown. With failAt at 3, the fourth allocation inside Write fails.
    g_allocationsBeforeFailure = failAt;
    bool queued = false;
    EXPECT_NO_THROW(queued = logger.Write(4, L"f.cpp", 1, message)) << failAt;
    // A countdown that was not used up means that the call made too few allocations to reach the
    // failure, and the entry then has to be queued.
    const bool failed = g_allocationsBeforeFailure == -1;
    // A countdown left over has to be switched off, or it would strike the test's own allocations
    // next.
    g_allocationsBeforeFailure = -1;
    EXPECT_EQ(queued, !failed) << failAt;
    queued ? ++written : ++lost;
    const std::wstring formatted = L"formatted " + std::to_wstring(failAt) + L";" +
                                   std::wstring(static_cast<std::size_t>(failAt) * 512, L'y');
    g_allocationsBeforeFailure = failAt;
    EXPECT_NO_THROW(queued = LogFormat(&logger, 1, 4, L"f.cpp", L"%ls", formatted.c_str()));
    g_allocationsBeforeFailure = -1;
    queued ? ++written : ++lost;
    // The marker is logged with no failure armed, right after the two attempts, and so shows that
    // a lost entry does no harm to the one that follows.
    logger.Write(4, L"f.cpp", 2, L"marker " + std::to_wstring(failAt));
  }
  logger.Shutdown();
  EXPECT_GT(lost, 0);
  const std::wstring text = ReadLogText(DayFile(5));
  // Each entry ends one line, so the line count is the accepted entries plus the 64 markers. At
  // most 192 entries are logged in all, too few for the queue to drop one.
  EXPECT_EQ(CountOccurrences(text, L"\r\n"), written + 64);
  for (long failAt = 0; failAt < 64; ++failAt) {
    EXPECT_NE(text.find(L"| Line:2:marker " + std::to_wstring(failAt) + L"\r\n"),
              std::wstring::npos);
  }
}

TEST_F(LoggerTest, CleanUpDeletesEveryLogFileOnlyAboveTheFolderLimit) {
  struct Case {
    std::size_t oldSize;
    bool deleted;
  };
  // The two older log files add up to oldSize, so a total equal to the limit of 1000 is kept and
  // 1001 is deleted.
  const Case cases[] = {{1000, false}, {1001, true}};
  for (const Case& c : cases) {
    TempFolder own;
    WriteBytes(own.path() / "QvAudio2026-03-01.log", std::string(c.oldSize - 10, 'a'));
    WriteBytes(own.path() / "QvAudio2026-03-02(1).log", std::string(10, 'b'));
    // This file and the next are larger than the limit on their own. They have to be left out of
    // the total as well as spared, or the case of 1000 bytes would delete the log files too.
    WriteBytes(own.path() / "Other2026-03-01.log", std::string(5000, 'c'));
    WriteBytes(own.path() / "QvAudio.txt", std::string(5000, 'd'));
    Logger log;
    Configure(log, own);
    log.folderLimit = 1000;
    log.Write(4, L"f.cpp", 1, L"x");
    log.Shutdown();
    EXPECT_EQ(fs::exists(own.path() / "QvAudio2026-03-01.log"), !c.deleted) << c.oldSize;
    EXPECT_EQ(fs::exists(own.path() / "QvAudio2026-03-02(1).log"), !c.deleted) << c.oldSize;
    EXPECT_TRUE(fs::exists(own.path() / "Other2026-03-01.log"));
    EXPECT_TRUE(fs::exists(own.path() / "QvAudio.txt"));
    EXPECT_TRUE(fs::exists(own.path() / "QvAudio2026-03-05.log"));
  }
}

TEST_F(LoggerTest, EntriesFromManyThreadsAreAllWritten) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 100;  // below the queue bound: nothing may be dropped
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kPerThread; ++i) {
        LogFormat(&logger, i, 4, L"f.cpp", L"thread %d entry %d", t, i);
      }
    });
  }
  // The threads have to be done before Shutdown, since entries logged after it are refused.
  for (std::thread& thread : threads) thread.join();
  logger.Shutdown();
  const std::wstring text = ReadLogText(DayFile(5));
  EXPECT_EQ(CountOccurrences(text, L"\r\n"), kThreads * kPerThread);
  EXPECT_NE(text.find(L"thread 7 entry 99\r\n"), std::wstring::npos);
}

// What a test wrote as "t=<thread> i=<index>" in each entry, in file order.
std::vector<std::pair<int, int>> ThreadAndIndexInFileOrder(const std::wstring& text) {
  // The colon before "t=" is the one that ends the entry's header. The logger's line about dropped
  // entries has no such text, so it is not taken for an entry.
  std::vector<std::pair<int, int>> found;
  for (std::size_t at = text.find(L":t="); at != std::wstring::npos;
       at = text.find(L":t=", at + 3)) {
    int thread = -1;
    int index = -1;
    // A result of 2 means that both numbers were read; a damaged entry is left out and then shows
    // up as missing in the total.
    if (std::swscanf(text.c_str() + at, L":t=%d i=%d", &thread, &index) == 2) {
      found.emplace_back(thread, index);
    }
  }
  return found;
}

TEST_F(LoggerTest, AFloodFromManyThreadsKeepsEachThreadsOrderAndAccountsForEveryEntry) {
  // Far more than the queue holds: whatever the writer cannot take in time is sacrificed, and
  // every entry must end in the file or in the dropped count, never both, never twice.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 4000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kPerThread; ++i) LogFormat(&logger, i, 4, L"f.cpp", L"t=%d i=%d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Waiting first lets the queue run empty, so the dropped count read next can no longer grow and
  // fits the content of the file.
  ASSERT_TRUE(logger.WaitUntilWritten(60000));
  const uint64_t dropped = logger.DroppedCount();
  logger.Shutdown();

  const std::vector<std::pair<int, int>> entries =
      ThreadAndIndexInFileOrder(ReadLogText(DayFile(5)));
  EXPECT_EQ(entries.size() + dropped, static_cast<std::size_t>(kThreads * kPerThread));
  // Starting at -1 lets index 0 pass. Indexes may skip ahead where entries were dropped, but 5
  // after 5 or 4 after 5 fails.
  std::vector<int> last(kThreads, -1);
  for (const auto& [thread, index] : entries) {
    ASSERT_GE(thread, 0);
    ASSERT_LT(thread, kThreads);
    ASSERT_GT(index, last[thread]) << "thread " << thread << " out of order or repeated";
    last[thread] = index;
  }
  // What is still queued when the flood ends is never sacrificed: at least a full queue's worth
  // of the newest entries reaches the file.
  EXPECT_GE(entries.size(), 1001u);
}

TEST_F(LoggerTest, WaitUntilWrittenReturnsWithEveryEntryInTheFile) {
  // One entry alone, and a run long enough to fill several write chunks: neither may stay in
  // the writer's hands once the wait has returned.
  struct Case {
    int count;
    std::size_t textLength;
  };
  // 600 entries of 2000 characters make 1.2 million characters, yet stay below the number that may
  // wait, so none is dropped.
  const Case cases[] = {{1, 10}, {600, 2000}};
  for (const Case& c : cases) {
    TempFolder own;
    Logger log;
    Configure(log, own);
    const std::wstring text(c.textLength, L'x');
    for (int i = 0; i < c.count; ++i) log.Write(4, L"f.cpp", i, text);
    ASSERT_TRUE(log.WaitUntilWritten(60000));
    // The file is read before Shutdown, which writes out what is left and would hide an entry the
    // wait had missed.
    EXPECT_EQ(CountOccurrences(ReadLogText(own.path() / "QvAudio2026-03-05.log"), text + L"\r\n"),
              c.count)
        << c.count << " entries";
    log.Shutdown();
  }
}

TEST(LoggerDefaultTest, BeforeSetLogFileEntriesGoBesideTheProgram) {
  const fs::path program(platform::WideToUtf8String(platform::GetProgramPath()));
  const fs::path folder = program.parent_path() / "log";
  // This folder lies beside the program and not in a temporary one, so the test has to clean up
  // itself and remembers whether the folder was there before.
  const bool folderExisted = fs::exists(folder);
  Logger log;
  // The date in 2001 gives the test a file name of its own among any logs already there, since
  // that file is deleted at the end.
  log.SetClock([] { return LogTime{2001, 2, 3, 4, 5, 6}; });
  log.Write(4, L"f.cpp", 1, L"default place");
  log.Shutdown();
  const fs::path file = folder / (program.stem().string() + "2001-02-03.log");
  EXPECT_NE(ReadLogText(file).find(L"default place"), std::wstring::npos);
  std::error_code error;
  fs::remove(file, error);
  // fs::remove deletes a folder only when it is empty, and with an error code it reports a failure
  // instead of throwing.
  if (!folderExisted) fs::remove(folder, error);
}

}  // namespace
