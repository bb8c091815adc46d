/*
 * Sends multipart requests to a loopback server in the test process, splits the recorded request
 * back into parts and compares them with what was put in. A request goes through Init, then the
 * Add calls, and then either Post or the separate steps: url, method, SetRequestOptions,
 * DoRequest. The failure table at the end fixes the result code, the number of requests that reach
 * the server and the log line a failure leaves.
 */
#include <functional>

#include <gtest/gtest.h>

#include "net/HttpGlobal.h"
#include "net/HttpMutilPartRequest.h"
#include "net/NetTestSupport.h"
#include "service/FormParsers.h"
#include "service/LoopbackServer.h"

namespace {

using net_test::HttpTest;
using net_test::LogCapture;
using net_test::TempFolder;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;

class HttpMutilPartRequestTest : public HttpTest {};

TEST_F(HttpMutilPartRequestTest, PartsGoOutInOrderWithTheGivenFileNameAndType) {
  TempFolder folder;
  // The explicit length keeps the NUL and what follows it: 3 + 2 + 2 + 1 + 5 = 13 bytes. Built
  // from the literal alone, the string would end after the dashes. The line break and dashes
  // resemble the start of a multipart boundary, which must not end the part early.
  std::string fileBytes("doc\r\n--\0bytes", 13);
  net_test::WriteBytes(folder.path() / "local name.bin", fileBytes);
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200, "{\"code\":0}"); });
  ASSERT_TRUE(server.Start());

  HttpMutilPartRequest request;
  ASSERT_TRUE(request.Init());
  request.AddHeader("TOKEN", "abc");
  request.AddHeader("USERID", "");
  // Given as phone, code, type, these arrive as code, phone, type: the fields of one AddFormFields
  // call go out sorted by name. Parts added by later calls follow in call order.
  request.AddFormFields({{"phone", "1"}, {"code", "2"}, {"type", "3"}});
  request.AddFormField("after", "a&b=c");
  request.AddFormFile("file", (folder.path() / "local name.bin").string(), "application/msword",
                      "word.doc");
  std::string response;
  ASSERT_EQ(request.Post(server.BaseUrl() + "/office/read", response), 200);
  EXPECT_EQ(response, "{\"code\":0}");

  RecordedRequest sent = server.Requests().at(0);
  EXPECT_EQ(sent.requestLine, "POST /office/read HTTP/1.1");
  EXPECT_EQ(sent.Headers("User-Agent"), (std::vector<std::string>{kDefaultUserAgent}));
  const auto& lines = sent.headerLines;
  // Compares the raw line, so it also fixes that no space follows the colon.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "TOKEN:abc"), lines.end());
  // A header with an empty value still goes out.
  EXPECT_EQ(sent.Headers("USERID"), (std::vector<std::string>{""}));
  auto parts = standin::SplitMultipart(sent);
  ASSERT_EQ(parts.size(), 5u);
  const char* names[] = {"code", "phone", "type", "after", "file"};
  // Runs parallel to the first four names. The value a&b=c arrives unchanged, because multipart
  // data is not URL-encoded.
  const char* values[] = {"2", "1", "3", "a&b=c"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(parts[i].name, names[i]);
    EXPECT_EQ(parts[i].data, values[i]);
    EXPECT_EQ(parts[i].fileName, "");
  }
  EXPECT_EQ(parts[4].name, "file");
  EXPECT_EQ(parts[4].fileName, "word.doc");
  EXPECT_EQ(parts[4].contentType, "application/msword");
  EXPECT_EQ(parts[4].data, fileBytes);
}

TEST_F(HttpMutilPartRequestTest, LargeUploadPassesTheContinueHandshake) {
  TempFolder folder;
  // At 3 MiB the body is over the size from which libcurl by default sends Expect: 100-continue
  // and holds the body back for the server's go-ahead.
  std::string fileBytes = standin::PatternBytes(0, 3 * 1024 * 1024);
  net_test::WriteBytes(folder.path() / "big", fileBytes);
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200); });
  ASSERT_TRUE(server.Start());
  HttpMutilPartRequest request;
  ASSERT_TRUE(request.Init());
  request.AddFormFile("file", (folder.path() / "big").string(), "audio/wav", "file");
  std::string response;
  ASSERT_EQ(request.Post(server.BaseUrl() + "/", response), 200);
  auto parts = standin::SplitMultipart(server.Requests().at(0));
  ASSERT_EQ(parts.size(), 1u);
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing megabytes of file content.
  EXPECT_TRUE(parts[0].data == fileBytes);
}

TEST_F(HttpMutilPartRequestTest, QueryParametersGoIntoTheUrlOfTheFormPost) {
  TempFolder folder;
  net_test::WriteBytes(folder.path() / "core.zip", "PK");
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200); });
  ASSERT_TRUE(server.Start());
  HttpMutilPartRequest request;
  ASSERT_TRUE(request.Init());
  request.AddUrlParam("version", "1.0.0.1 b&c");
  request.AddFormFile("file", (folder.path() / "core.zip").string(), "file", "up.zip");
  request.url = server.BaseUrl() + "/client/CrashFile";
  request.MakeUrlQuery();
  request.method = "post";
  request.SetRequestOptions();
  EXPECT_EQ(request.DoRequest(), 200);
  RecordedRequest sent = server.Requests().at(0);
  EXPECT_EQ(sent.requestLine, "POST /client/CrashFile?version=1.0.0.1+b%26c HTTP/1.1");
  auto parts = standin::SplitMultipart(sent);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].fileName, "up.zip");
  EXPECT_EQ(parts[0].data, "PK");
}

struct FailureCase {
  const char* name;
  std::function<Reply(const RecordedRequest&)> handler;  // null: nothing listens
  const char* method;
  // Makes the server speak TLS with its self-signed certificate, which the request must refuse.
  bool https;
  bool missingFile;
  int expectedResult;
  // Counts the requests the server recorded, repeats included: 3 for a put that gets no reply at
  // all, 2 when the second attempt is answered. Not checked when there is no handler, since no
  // server exists then.
  std::size_t expectedRequests;
  // Short only where the case is about the time-out: elsewhere a busy machine must not turn a
  // slow answer into a time-out.
  int timeoutSeconds = 30;
};

TEST_F(HttpMutilPartRequestTest, FailuresEndWithTheirResultCodeAndOneLogLine) {
  const FailureCase cases[] = {
      {"refused", nullptr, "post", false, false, kHttpOtherError, 0},
      // The service may already have acted on a POST that got no reply: never sent twice.
      {"empty reply, post not retried", [](auto&) { return Reply::Close(); }, "post", false, false,
       kHttpOtherError, 1},
      {"empty reply, put retried", [](auto&) { return Reply::Close(); }, "put", false, false,
       kHttpOtherError, 3},
      {"one empty reply then an answer, put",
       [](auto& r) { return r.index == 0 ? Reply::Close() : Reply::Status(200); }, "put", false,
       false, 200, 2},
      {"never answers, post not retried", [](auto&) { return Reply::Silent(); }, "post", false,
       false, kHttpTimedOut, 1, 1},
      {"unreadable file part", [](auto&) { return Reply::Status(200); }, "post", false, true,
       kHttpReadError, 0},
      {"self-signed https server", [](auto&) { return Reply::Status(200); }, "post", true, false,
       kHttpOtherError, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    // A new server for each case starts the request index and count at zero, which the handler
    // that looks at r.index relies on.
    std::unique_ptr<LoopbackServer> server;
    // Stays in use only for the case without a handler, where the connection has to be refused.
    // Otherwise the server's own address replaces it.
    std::string url = "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort());
    if (c.handler) {
      server = std::make_unique<LoopbackServer>(c.handler, LoopbackServer::Options{c.https});
      ASSERT_TRUE(server->Start());
      url = server->BaseUrl();
    }
    HttpMutilPartRequest request;
    ASSERT_TRUE(request.Init());
    request.AddFormField("phone", "1");
    // The path does not exist, so reading the part fails while the request is being sent. The
    // server then records no complete request and the result is the read error.
    if (c.missingFile) request.AddFormFile("file", "/nonexistent/file", "text/plain", "file");
    request.url = url + "/home/sendcode";
    request.method = c.method;
    request.timeout = c.timeoutSeconds;
    request.SetRequestOptions();
    EXPECT_EQ(request.DoRequest(), c.expectedResult);
    // A failure is logged once per DoRequest and not once per attempt: the put sent three times
    // still leaves one line. A retry that ends in 200 leaves none.
    EXPECT_EQ(log.Count(L"HttpMutilPartRequest DoRequest Fail:"), c.expectedResult == 200 ? 0 : 1);
    if (server) {
      EXPECT_EQ(server->RequestCount(), c.expectedRequests);
    }
  }
}

}  // namespace
