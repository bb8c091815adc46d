#include "pages/DocTranslateRules.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The document page takes text files up to its own limit, twice what the speech editor's
// import takes, and says which limit a larger one broke.
TEST(DocTranslateRules, TextDocumentsByTheirSize) {
  testing_support::TempFolder folder;
  const struct {
    const char* name;
    int64_t size;
    bool read;
    std::wstring message;
  } cases[] = {
      {"between the two limits", 1572864, true, L""},
      {"exactly the limit", kDocumentFileLimit, true, L""},
      {"one byte over", kDocumentFileLimit + 1, false, L"上传的文档大小不能超过2M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.Write("doc.txt", std::string(static_cast<std::size_t>(c.size), 'a'));
    std::wstring text = L"earlier";
    std::wstring message;
    EXPECT_EQ(ReadPlainTextDocument(folder.Wide("doc.txt"), text, message), c.read);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(text.size(), c.read ? static_cast<std::size_t>(c.size) : 7u);
  }
  std::wstring text;
  std::wstring message;
  EXPECT_FALSE(ReadPlainTextDocument(folder.Wide("gone.txt"), text, message));
  EXPECT_EQ(message, L"无法读取该文件，原有文本未改动");
  EXPECT_EQ(DocumentTooLargeText(), L"上传的文档大小不能超过2M");
}

}  // namespace
