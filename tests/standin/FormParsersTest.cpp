/*
 * Checks the two form body splitters, one for multipart and one for URL-encoded data. Both must
 * keep the fields in the order sent and leave the values as they are. The multipart splitter takes
 * its boundary from the recorded request's Content-Type header, so a helper builds such a request
 * around a raw body.
 */
#include "service/FormParsers.h"

#include <gtest/gtest.h>

namespace {

using standin::RecordedRequest;
using standin::SplitMultipart;
using standin::SplitUrlEncoded;

RecordedRequest MultipartRequest(const std::string& contentType, const std::string& body) {
  RecordedRequest r;
  r.headerLines = {"Content-Type: " + contentType};
  r.body = body;
  return r;
}

TEST(FormParsers, MultipartKeepsOrderAndBytes) {
  // Data holding CRLF, a near-delimiter and a NUL must come back byte for byte.
  std::string fileData("line\r\n--b0\r\nx\0y", 15);
  // The real delimiter is "--b0x", so the "--b0" line inside the data must not end the part. The
  // data's length of 15 is given explicitly because a plain C string would stop at the NUL after
  // 13 bytes.
  std::string body =
      "--b0x\r\n"
      "Content-Disposition: form-data; name=\"zeta\"\r\n\r\n"
      "last-first\r\n"
      "--b0x\r\n"
      "Content-Disposition: form-data; name=\"alpha\"; filename=\"word.doc\"\r\n"
      "Content-Type: application/msword\r\n\r\n" +
      fileData +
      "\r\n--b0x\r\n"
      "Content-Disposition: form-data; name=\"empty\"\r\n\r\n"
      "\r\n--b0x--\r\n";
  auto parts = SplitMultipart(MultipartRequest("multipart/form-data; boundary=b0x", body));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].name, "zeta");
  EXPECT_EQ(parts[0].data, "last-first");
  EXPECT_EQ(parts[0].fileName, "");
  EXPECT_EQ(parts[1].name, "alpha");
  EXPECT_EQ(parts[1].fileName, "word.doc");
  EXPECT_EQ(parts[1].contentType, "application/msword");
  EXPECT_EQ(parts[1].data, fileData);
  EXPECT_EQ(parts[2].name, "empty");
  EXPECT_EQ(parts[2].data, "");
}

// Each case must give no parts at all. The last one holds a complete header and some data, yet
// without the closing delimiter nothing of it is returned.
TEST(FormParsers, MultipartRefusesWhatDoesNotFollowTheBoundary) {
  const struct {
    const char* name;
    std::string contentType;
    std::string body;
  } cases[] = {
      {"no boundary", "multipart/form-data", "--b\r\n\r\nx\r\n--b--\r\n"},
      {"other boundary", "multipart/form-data; boundary=c", "--b\r\n\r\nx\r\n--b--\r\n"},
      {"no closing delimiter", "multipart/form-data; boundary=b", "--b\r\nA: 1\r\n\r\nx"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(SplitMultipart(MultipartRequest(c.contentType, c.body)).empty()) << c.name;
  }
}

TEST(FormParsers, UrlEncodedSplitsWithoutDecoding) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Only the first '=' splits a pair, so "a=b=c" gives "a" and "b=c". A name without '=' gets an
  // empty value, repeated names stay separate, and "+" and "%26" are not decoded.
  const struct {
    std::string body;
    Fields fields;
  } cases[] = {
      {"", {}},
      {"a=1", {{"a", "1"}}},
      {"a=1&b=x+y%26", {{"a", "1"}, {"b", "x+y%26"}}},
      {"a=b=c&flag&a=2", {{"a", "b=c"}, {"flag", ""}, {"a", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitUrlEncoded(c.body), c.fields) << c.body;
}

}  // namespace
