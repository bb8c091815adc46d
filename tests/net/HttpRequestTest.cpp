/*
 * Checks how HttpRequest and HttpMutilPartRequest build a query from their parameters, and how
 * HttpRequest builds a form body from its post fields. Nothing is sent: the tests read the
 * finished url and body straight from the request objects.
 */
#include "net/HttpRequest.h"

#include <gtest/gtest.h>

#include "net/HttpMutilPartRequest.h"

#include "net/NetTestSupport.h"

namespace {

using net_test::HttpTest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

class HttpRequestQuery : public HttpTest {};

TEST_F(HttpRequestQuery, ParametersAreAppendedEncodedInOrder) {
  const struct {
    const char* name;
    std::string url;
    Pairs params;
    // The first parameter gets a question mark unless the url already has a query; the others get
    // an ampersand. Values are encoded byte by byte, so one three-byte UTF-8 character becomes
    // %E4%B8%AD. Names go in as they are, so callers must pass names that need no encoding.
    std::string expected;
  } cases[] = {
      {"no parameters", "http://h/p", {}, "http://h/p"},
      {"no parameters after a query", "http://h/p?a=1", {}, "http://h/p?a=1"},
      {"first gets ?", "http://h/p", {{"a", "1"}, {"b", "2"}}, "http://h/p?a=1&b=2"},
      {"query present: all &", "http://h/p?a=1", {{"b", "x y"}}, "http://h/p?a=1&b=x+y"},
      {"kept characters", "http://h/", {{"k", "-_.~=!@aZ9"}}, "http://h/?k=-_.~=!@aZ9"},
      {"reserved bytes", "http://h/", {{"k", "a&b+c%/?#"}}, "http://h/?k=a%26b%2Bc%25%2F%3F%23"},
      {"utf-8 bytes upper-case hex", "http://h/", {{"k", "\xE4\xB8\xAD"}}, "http://h/?k=%E4%B8%AD"},
      {"names not encoded", "http://h/", {{"a b", "1"}}, "http://h/?a b=1"},
  };
  // The multipart request builds its query (the crash upload's "version") the same way.
  for (const auto& c : cases) {
    HttpRequest request;
    request.url = c.url;
    HttpMutilPartRequest multipart;
    multipart.url = c.url;
    for (const auto& [name, value] : c.params) {
      request.AddUrlParam(name, value);
      multipart.AddUrlParam(name, value);
    }
    // The url grows only here; AddUrlParam just collects the pairs.
    request.MakeUrlQuery();
    multipart.MakeUrlQuery();
    EXPECT_EQ(request.url, c.expected) << c.name;
    EXPECT_EQ(multipart.url, c.expected) << c.name;
  }
}

TEST_F(HttpRequestQuery, PostFieldsJoinWithAmpersandAndEncodeValues) {
  const struct {
    const char* name;
    Pairs fields;
    std::string expected;
  } cases[] = {
      {"one", {{"a", "1"}}, "a=1"},
      {"two", {{"a", "1"}, {"b", "2"}}, "a=1&b=2"},
      // A remote error text must not split into or override fields.
      {"separators in a value", {{"msg", "x&uid=7+1%"}, {"b", "2"}}, "msg=x%26uid=7%2B1%25&b=2"},
      {"empty value", {{"a", ""}}, "a="},
  };
  for (const auto& c : cases) {
    HttpRequest request;
    for (const auto& [name, value] : c.fields) request.AddPostField(name, value);
    // The body is complete after the last AddPostField, with no closing step. An empty value still
    // leaves its name and equals sign.
    EXPECT_EQ(request.body, c.expected) << c.name;
  }
}

}  // namespace
