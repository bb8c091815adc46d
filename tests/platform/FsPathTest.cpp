#include "platform/FsPath.h"

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <locale>
#include <string>
#include <system_error>

#include "support/TempFolder.h"

namespace {

using platform::FromFsPath;
using platform::ToFsPath;
using testing_support::TempFolder;

// Sets the process locale (C library and C++ global) for one scope and puts the old one back.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name)
      : _old(std::setlocale(LC_ALL, nullptr)), _oldGlobal(std::locale::global(std::locale(name))) {
    std::setlocale(LC_ALL, name);
  }
  ~ScopedLocale() {
    std::locale::global(_oldGlobal);
    std::setlocale(LC_ALL, _old.c_str());
  }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  std::string _old;
  std::locale _oldGlobal;
};

struct PathCase {
  const char* name;
  std::wstring wide;
  std::string utf8;
};

const PathCase kPaths[] = {
    {"ascii", L"/tmp/a b/c.mp3", "/tmp/a b/c.mp3"},
    {"home with cjk and a space", L"/home/\u5BB6 \u76EE\u5F55/.local",
     "/home/\xE5\xAE\xB6 \xE7\x9B\xAE\xE5\xBD\x95/.local"},
    {"music file", L"\u97F3\u4E50 \u6587\u4EF6/\u94A2\u7434 \u66F2.mp3",
     "\xE9\x9F\xB3\xE4\xB9\x90 \xE6\x96\x87\xE4\xBB\xB6/\xE9\x92\xA2\xE7\x90\xB4 \xE6\x9B\xB2.mp3"},
    {"outside the bmp", L"/tmp/\U0001F3B5 x", "/tmp/\xF0\x9F\x8E\xB5 x"},
    {"empty", L"", ""},
};

// The client runs with C.UTF-8; a process that never set a locale has "C". Neither may matter.
TEST(FsPath, WidePathsBecomeUtf8PathsAndBackInEveryLocale) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    ScopedLocale scoped(locale);
    for (const PathCase& c : kPaths) {
      SCOPED_TRACE(std::string(locale) + ": " + c.name);
      std::filesystem::path path;
      ASSERT_NO_THROW(path = ToFsPath(c.wide));
      EXPECT_EQ(path.native(), c.utf8);
      std::wstring back;
      ASSERT_NO_THROW(back = FromFsPath(std::filesystem::path(c.utf8)));
      EXPECT_EQ(back, c.wide);
      // Parts taken apart by the library keep their characters.
      EXPECT_EQ(FromFsPath(path.parent_path() / path.filename()), c.wide);
    }
    // A name on disk that is no UTF-8 is read, not thrown at.
    EXPECT_EQ(FromFsPath(std::filesystem::path("/tmp/\xFF")), L"/tmp/\uFFFD");
  }
}

TEST(FsPath, FilesUnderCjkNamesWithSpacesAreFound) {
  ScopedLocale scoped("C");
  TempFolder folder;
  const std::wstring file = folder.wstr() + L"/\u97F3\u4E50 \u6587\u4EF6/\u94A2\u7434 \u66F2.mp3";
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directories(ToFsPath(file).parent_path(), error));
  std::ofstream(ToFsPath(file), std::ios::binary) << "ID3";
  EXPECT_TRUE(std::filesystem::is_regular_file(
      folder.path() / "\xE9\x9F\xB3\xE4\xB9\x90 \xE6\x96\x87\xE4\xBB\xB6" /
          "\xE9\x92\xA2\xE7\x90\xB4 \xE6\x9B\xB2.mp3",
      error));
  EXPECT_EQ(std::filesystem::file_size(ToFsPath(file), error), 3u);
  for (const auto& entry : std::filesystem::directory_iterator(ToFsPath(file).parent_path())) {
    EXPECT_EQ(FromFsPath(entry.path()), file);
  }
}

}  // namespace
