/*
 * Writes small files with chosen bytes into a temporary folder and reads them back through
 * ReadImportTextFile, comparing both the returned error and the output string. The path check at
 * the end is separate: it works on path strings alone, and those files need not exist.
 */
#include "tts/TextFileImport.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(TextFileImport, DecodesByTheFilesOwnBytesAndRefusesWhatItCannotTell) {
  testing_support::TempFolder folder;
  struct Case {
    const char* name;
    // Held as std::string so that zero bytes survive. In le-nobom.txt the bytes 61 00 62 00 60 4F
    // need the explicit count of 6; built from the bare literal, the string would end after the
    // first byte.
    std::string bytes;
    TextImportError error;
    std::wstring text;
  };
  const Case cases[] = {
      {"utf8.txt", "你好\r\nworld", TextImportError::kNone, L"你好\r\nworld"},
      {"bom8.txt", "\xEF\xBB\xBF你好", TextImportError::kNone, L"你好"},
      {"le.txt", std::string("\xFF\xFE\x60\x4F\x7D\x59", 6), TextImportError::kNone, L"你好"},
      {"be.txt", std::string("\xFE\xFF\x4F\x60\x59\x7D", 6), TextImportError::kNone, L"你好"},
      {"gbk.txt", "\xC4\xE3\xBA\xC3", TextImportError::kNone, L"你好"},
      {"empty.txt", "", TextImportError::kNone, L""},
      // Bytes that are none of the encodings we can tell, and a binary file.
      {"unknown.txt", "\x81\x20\xFF\xFE\xFF\x80\x81", TextImportError::kUnknownEncoding, L""},
      {"latin1.txt", "caf\xE9 na\xEFve r\xE9sum\xE9", TextImportError::kUnknownEncoding, L""},
      {"le-nobom.txt", std::string("a\0b\0\x60\x4F", 6), TextImportError::kNone, L"ab你"},
      {"binary.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       TextImportError::kUnknownEncoding, L""},
      {"broken-bom.txt", "\xEF\xBB\xBF\xC3\x28", TextImportError::kUnknownEncoding, L""},
      {"large.txt", std::string(kImportSizeLimit + 1, 'a'), TextImportError::kTooLarge, L""},
  };
  for (const Case& c : cases) {
    folder.Write(c.name, c.bytes);
    // A marker set afresh for each case, so a refused file that cleared or partly filled the
    // output would show up.
    std::wstring text = L"<kept>";
    EXPECT_EQ(ReadImportTextFile(folder.Wide(c.name), text), c.error) << c.name;
    EXPECT_EQ(text, c.error == TextImportError::kNone ? c.text : L"<kept>") << c.name;
  }
  // The limit is inclusive: exactly kImportSizeLimit bytes pass, while large.txt above has one
  // more and is refused.
  folder.Write("limit.txt", std::string(kImportSizeLimit, 'a'));
  std::wstring text;
  EXPECT_EQ(ReadImportTextFile(folder.Wide("limit.txt"), text), TextImportError::kNone);

  EXPECT_EQ(ReadImportTextFile(folder.Wide("missing.txt"), text), TextImportError::kUnreadable);
  // A directory exists under a .txt name, yet must report kUnreadable rather than pass as an empty
  // text.
  std::filesystem::create_directory(folder.path() / "dir.txt");
  EXPECT_EQ(ReadImportTextFile(folder.Wide("dir.txt"), text), TextImportError::kUnreadable);
  for (auto error : {TextImportError::kTooLarge, TextImportError::kUnreadable,
                     TextImportError::kUnknownEncoding}) {
    EXPECT_FALSE(TextImportErrorMessage(error).empty());
  }
}

TEST(TextFileImport, OnlyTxtIsReadDirectly) {
  EXPECT_TRUE(IsPlainTextPath(L"/a/b.TXT"));
  EXPECT_TRUE(IsPlainTextPath(L"/a/b.txt"));
  EXPECT_FALSE(IsPlainTextPath(L"/a/b.docx"));
  // Only the last path component counts, and below only its final extension.
  EXPECT_FALSE(IsPlainTextPath(L"/a.txt/b"));
  EXPECT_FALSE(IsPlainTextPath(L"/a/b.txt.docx"));
}

}  // namespace
