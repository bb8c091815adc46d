/*
 * Checks in tables how a download gets its file extension, which addresses may be fetched and how
 * many threads an ini file allows. The extension comes from the address if it has one, else from
 * the content type within the group of the item's kind. No server is needed; only the thread count
 * test touches the disk.
 */
#include "Task/DownloadFileNaming.h"

#include "Task/DownloadFileTask.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// The last segment is cut at its last dot, so b.tar.gz gives .gz. An address ending in '/' has an
// empty segment and no extension.
TEST(DownloadFileNaming, ExtensionOfTheLastSegment) {
  const struct {
    const char* url;
    const wchar_t* extension;
  } cases[] = {
      {"http://h/a/b.png", L".png"},
      {"http://h/a.dir/b", L""},  // a dot before the last '/' is not the file's
      {"http://h/a/b.tar.gz", L".gz"},
      {"http://h/a/b.png?x=1", L".png?x=1"},  // kept as the name's own text
      {"127.0.0.1:8080", L""},                // no '/' at all: left to the content type
      {"http://h/", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlSegmentExtension(c.url), c.extension) << c.url;
}

// Words inside the line decide, so the openxmlformats type ends up as .xml. Kind 4 looks through
// the groups of the other kinds, which is why it finds both .mp3 and .ogg.
TEST(DownloadFileNaming, ContentTypeChoosesWithinTheKindsGroup) {
  const struct {
    int kind;
    const char* line;
    const wchar_t* extension;
  } cases[] = {
      {1, "content-type: audio/mpeg", L".mp3"},
      {4, "content-type: audio/mpeg", L".mp3"},  // no picture keyword comes first
      {0, "content-type: image/jpeg", L".jpg"},
      {0, "content-type: text/html", L".jpg"},  // the kind's default
      {1, "content-type: text/html", L".mp3"},
      {2, "content-type: video/x-matroska", L".mkv"},
      {3, "content-type: application/vnd.openxmlformats-officedocument", L".xml"},
      {3, "content-type: application/pdf", L".pdf"},
      {4, "content-type: text/html", L""},  // no group matches, and kind 4 has no default
      {4, "content-type: video/ogg", L".ogg"},
      {7, "content-type: image/png", L""},  // unknown kinds search nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtensionForContentType(c.kind, c.line), c.extension) << c.kind << " " << c.line;
  }
}

// The scheme is matched without regard to case, and an address without one counts as a web
// address.
TEST(DownloadFileNaming, OnlyWebAddressesAreFetched) {
  const struct {
    const char* url;
    bool fetchable;
  } cases[] = {
      {"http://h/a.png", true},      {"HTTPS://h/a.png", true}, {"127.0.0.1:80", true},
      {"file:///etc/passwd", false}, {"ftp://h/a", false},      {"", false},
      {"gopher://h/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFetchableUrl(c.url), c.fetchable) << c.url;
}

TEST(DownloadFileNaming, ThreadCountFallsBackForUnusableValues) {
  testing_support::TempFolder folder;
  const struct {
    const char* file;  // nullptr: no file at all
    int limit;
  } cases[] = {
      {nullptr, 10},
      {"[param]\ndownloadfilethreadcount=1\n", 1},
      {"[param]\ndownloadfilethreadcount=4\n", 4},
      {"[param]\ndownloadfilethreadcount=0\n", 10},
      {"[param]\ndownloadfilethreadcount=-3\n", 10},
      {"[param]\ndownloadfilethreadcount=many\n", 10},
      {"[param]\ndownloadfilethreadcount=\n", 10},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each row has its own file name; config0.ini belongs to the row without a file and is never
    // written.
    const std::string name = "config" + std::to_string(n++) + ".ini";
    if (c.file != nullptr) folder.Write(name, c.file);
    EXPECT_EQ(DownloadFileTask::ReadThreadLimit(folder.Wide(name)), c.limit)
        << (c.file ? c.file : "(none)");
  }
}

}  // namespace
