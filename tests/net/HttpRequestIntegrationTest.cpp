/*
 * Runs HttpRequest against a loopback server and checks both ends: the request line, headers and
 * body the server recorded, and the result code, body and header lines the caller gets back. Get
 * and Post do the whole exchange in one call, while the first test takes the single steps to reach
 * the other methods. The rest covers redirects, time-outs with and without a retry, damaged
 * replies, certificate checks and aborting from the progress callback.
 */
#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "net/HttpGlobal.h"
#include "net/HttpRequest.h"
#include "net/NetTestSupport.h"
#include "service/FormParsers.h"
#include "service/LoopbackServer.h"

namespace {

using net_test::HttpTest;
using net_test::LogCapture;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;

// Written as it appears on the wire, with no space after the colon, because it is compared with
// whole header lines.
const std::string kUserAgentLine = std::string("User-Agent:") + kDefaultUserAgent;

class HttpRequestTest : public HttpTest {};

TEST_F(HttpRequestTest, MethodsSendTheirRequestLineHeadersAndBody) {
  const struct {
    const char* method;
    std::string body;
    // The url already has a query, so the added parameter joins with an ampersand, and its value
    // "x y" is encoded as x+y.
    std::string requestLine;
    std::string sentBody;
  } cases[] = {
      {"get", "", "GET /p?a=1&b=x+y HTTP/1.1", ""},
      {"post", "k=v", "POST /p?a=1&b=x+y HTTP/1.1", "k=v"},
      // A POST without fields must not wait for a body from the program's stdin.
      {"post", "", "POST /p?a=1&b=x+y HTTP/1.1", ""},
      {"option", "", "OPTIONS /p?a=1&b=x+y HTTP/1.1", ""},
      {"head", "", "HEAD /p?a=1&b=x+y HTTP/1.1", ""},
      {"delete", "id=3", "DELETE /p?a=1&b=x+y HTTP/1.1", "id=3"},
  };
  for (const auto& c : cases) {
    // One server per case, so the check for exactly one recorded request also shows that nothing
    // was sent twice.
    LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200, "reply"); });
    ASSERT_TRUE(server.Start());
    HttpRequest request;
    ASSERT_TRUE(request.Init());
    request.AddHeader("TOKEN", "t1");
    // libcurl drops a header given as a name and a bare colon, so an empty value needs its own
    // handling to reach the server.
    request.AddHeader("USERID", "");
    request.AddUrlParam("b", "x y");
    request.body = c.body;
    request.url = server.BaseUrl() + "/p?a=1";
    // Must come after url is set, since it extends that string, and before the options are set and
    // the request is sent.
    request.MakeUrlQuery();
    request.method = c.method;
    request.SetRequestOptions();
    EXPECT_EQ(request.DoRequest(), 200) << c.method;
    // The server answers "reply" in all cases, but a HEAD response carries no body. HEAD is the
    // one request line in the table that starts with an H.
    EXPECT_EQ(request.responseBody, c.requestLine[0] == 'H' ? "" : "reply") << c.method;

    auto sent = server.Requests();
    ASSERT_EQ(sent.size(), 1u) << c.method;
    EXPECT_EQ(sent[0].requestLine, c.requestLine);
    EXPECT_EQ(sent[0].body, c.sentBody) << c.method;
    const auto& lines = sent[0].headerLines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), kUserAgentLine), lines.end()) << c.method;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TOKEN:t1"), lines.end()) << c.method;
    // A list with one empty string means the line was sent without a value. A header that was not
    // sent gives an empty list.
    EXPECT_EQ(sent[0].Headers("USERID"), (std::vector<std::string>{""})) << c.method;
  }
}

TEST_F(HttpRequestTest, PostFormValuesArriveEncodedAndSplitOnlyAtTheirOwnSeparators) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200); });
  ASSERT_TRUE(server.Start());
  HttpRequest request;
  ASSERT_TRUE(request.Init());
  // Unescaped, this value would read as a second field named uid, and its plus as a space. The
  // equals sign may stay, as only the first one in a field separates name from value.
  request.AddPostField("msg", "bad&uid=1+2%");
  request.AddPostField("ua", "Linux x");
  std::string response;
  ASSERT_EQ(request.Post(server.BaseUrl() + "/collect", response), 200);
  // The splitter leaves the values encoded, so the expectations below show the exact bytes sent.
  auto fields = standin::SplitUrlEncoded(server.Requests().at(0).body);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], std::make_pair(std::string("msg"), std::string("bad%26uid=1%2B2%25")));
  EXPECT_EQ(fields[1], std::make_pair(std::string("ua"), std::string("Linux+x")));
}

TEST_F(HttpRequestTest, RedirectIsFollowedAndEveryHeaderLineKept) {
  LoopbackServer server([](const RecordedRequest& r) {
    // Only the first path redirects. The followed request falls through to the 201 reply, which
    // repeats one header name to show that equal names are not merged.
    if (r.Path() == "/old") return Reply::Redirect(302, "/new");
    auto reply = Reply::Status(201, "moved");
    reply.headers = {{"X-One", "1"}, {"X-One", "2"}};
    return reply;
  });
  ASSERT_TRUE(server.Start());
  HttpRequest request;
  ASSERT_TRUE(request.Init());
  std::string response;
  EXPECT_EQ(request.Get(server.BaseUrl() + "/old", response), 201);
  EXPECT_EQ(response, "moved");
  std::vector<std::string> lines;
  // Returns the lines of both responses, the redirect's as well as the final one's, with the
  // status lines among them. A caller looking for the final status must therefore take the last
  // status line and not the first.
  request.GetResponseHeaders(lines);
  std::vector<std::string> statusLines, repeated;
  for (const auto& line : lines) {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (line.rfind("HTTP/1.1", 0) == 0) statusLines.push_back(line);
    if (line.rfind("X-One", 0) == 0) repeated.push_back(line);
  }
  EXPECT_EQ(statusLines, (std::vector<std::string>{"HTTP/1.1 302 Found", "HTTP/1.1 201 Status"}));
  EXPECT_EQ(repeated, (std::vector<std::string>{"X-One: 1", "X-One: 2"}));
  EXPECT_EQ(server.Requests().at(1).Path(), "/new");
}

// Each case: what the server does, how the request is sent, and what must come back.
struct RequestFailureCase {
  const char* name;
  std::function<Reply(const RecordedRequest&)> handler;  // null: nothing listens
  const char* method;
  // Changes only the scheme of the client's url. The server stays plain, so the handshake fails
  // before any request exists.
  bool https;
  int expectedResult;
  // Counts all requests that reached the server, retries and followed redirects included. A get
  // that times out is sent 3 times; the redirect loop gives 31, the first request and 30 followed
  // redirects.
  std::size_t expectedRequests;
  // Compared only when the expected result is 200.
  std::string expectedBody;
  // Short only where the case is about the time-out: elsewhere a busy machine must not turn a
  // slow answer into a time-out and a retry.
  int timeoutSeconds = 30;
};

// Request indexes start at 0, so with answeredFrom 2 the first and second requests get no answer
// and the third gets "third".
Reply SilentUntil(const RecordedRequest& r, std::size_t answeredFrom) {
  return r.index < answeredFrom ? Reply::Silent() : Reply::Status(200, "third");
}

TEST_F(HttpRequestTest, FailuresEndWithTheirResultCodeAndOneLogLine) {
  const RequestFailureCase cases[] = {
      {"refused", nullptr, "get", false, kHttpConnectFailed, 0, ""},
      {"never answers, get retried", [](auto&) { return Reply::Silent(); }, "get", false,
       kHttpTimedOut, 3, "", 1},
      // The server may have acted on a POST that timed out: it is not sent again.
      {"never answers, post not retried", [](auto&) { return Reply::Silent(); }, "post", false,
       kHttpTimedOut, 1, "", 1},
      {"two time-outs then an answer", [](auto& r) { return SilentUntil(r, 2); }, "get", false, 200,
       3, "third", 1},
      {"closed without reply", [](auto&) { return Reply::Close(); }, "get", false, kHttpOtherError,
       1, ""},
      {"reply cut in the middle",
       [](auto&) {
         auto r = Reply::Status(200, std::string(1000, 'x'));
         // The client has already seen status 200 when the reply breaks off, yet the result must
         // be an error, and the request is not repeated.
         r.cutAfter = 300;
         return r;
       },
       "get", false, kHttpOtherError, 1, ""},
      {"body shorter than its length",
       [](auto&) {
         auto r = Reply::Status(200, "abcd");
         // Ten bytes are announced and four are sent, so the transfer ends six bytes short and
         // must not count as a success.
         r.announcedLength = 10;
         return r;
       },
       "get", false, kHttpOtherError, 1, ""},
      {"body longer than its length: only the announced bytes",
       [](auto&) {
         auto r = Reply::Status(200, "abcdef");
         // The client stops reading at the announced length, so "abcdef" arrives as "abc" and
         // still counts as complete.
         r.announcedLength = 3;
         return r;
       },
       "get", false, 200, 1, "abc"},
      {"redirect loop", [](auto&) { return Reply::Redirect(302, "/loop"); }, "get", false,
       kHttpOtherError, 31, ""},
      // A TLS hello to a plain server: a TLS failure, never retried.
      {"https to a plain server", [](auto&) { return Reply::Status(200); }, "get", true,
       kHttpOtherError, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    std::unique_ptr<LoopbackServer> server;
    std::string url = "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort());
    if (c.handler) {
      server = std::make_unique<LoopbackServer>(c.handler);
      ASSERT_TRUE(server->Start());
      url = (c.https ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(server->Port());
    }
    HttpRequest request;
    ASSERT_TRUE(request.Init());
    // Has to be set before Get or Post, which run the whole request, including any retries, before
    // they return.
    request.timeout = c.timeoutSeconds;
    std::string response;
    int result = std::string(c.method) == "post" ? request.Post(url + "/loop", response)
                                                 : request.Get(url + "/loop", response);
    EXPECT_EQ(result, c.expectedResult);
    if (c.expectedResult == 200) {
      EXPECT_EQ(response, c.expectedBody);
    }
    // One line for the request as a whole, even when three attempts timed out. Time-outs followed
    // by an answer leave no line.
    EXPECT_EQ(log.Count(L"HttpRequest DoRequest Fail:"), c.expectedResult == 200 ? 0 : 1);
    if (server) {
      EXPECT_EQ(server->RequestCount(), c.expectedRequests);
      if (c.https) {
        // A failed handshake never becomes a recorded request, so the request count alone could
        // not reveal a retry. The number of connections does.
        EXPECT_EQ(server->ConnectionCount(), 1u);
      }
    }
  }
}

TEST_F(HttpRequestTest, SelfSignedServerFailsVerificationAndIsNotRetried) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200, "secret"); },
                        {.tls = true});
  ASSERT_TRUE(server.Start());

  // The stand-in itself works: a client told to trust its certificate gets the answer.
  CurlEasyPtr trusting(curl_easy_init());
  std::string pem = server.CertificatePem(), body;
  curl_blob blob{pem.data(), pem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(trusting.get(), CURLOPT_URL, (server.BaseUrl() + "/").c_str());
  // Makes this one handle accept the server's own certificate as its authority. The request under
  // test gets no such setting and has to reject the same server.
  curl_easy_setopt(trusting.get(), CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(trusting.get(), CURLOPT_WRITEFUNCTION, curl_support::AppendToString);
  curl_easy_setopt(trusting.get(), CURLOPT_WRITEDATA, &body);
  // Asserted because the failure expected further down would prove nothing if the server could not
  // complete a handshake at all.
  ASSERT_EQ(curl_easy_perform(trusting.get()), CURLE_OK);
  ASSERT_EQ(body, "secret");
  trusting.reset();

  LogCapture log;
  HttpRequest request;
  ASSERT_TRUE(request.Init());
  std::string response;
  EXPECT_EQ(request.Get(server.BaseUrl() + "/", response), kHttpOtherError);
  EXPECT_EQ(response, "");
  EXPECT_EQ(server.ConnectionCount(), 2u);  // the trusting client's and one attempt
  EXPECT_EQ(server.RequestCount(), 1u);     // only the trusting client's
  EXPECT_EQ(log.Count(L"HttpRequest DoRequest Fail:"), 1);
}

TEST_F(HttpRequestTest, ProgressCallbackSeesTheUploadAndCanAbort) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200); });
  ASSERT_TRUE(server.Start());
  struct Seen {
    int64_t uploaded = 0, total = 0;
    bool abort = false;
  };
  // Captures nothing; its state comes in through the user pointer.
  auto callback = [](int64_t uploaded, int64_t total, int32_t, void* user) -> int {
    auto* seen = static_cast<Seen*>(user);
    // The callback runs many times during a transfer, so the largest value seen is kept and not
    // just the last one.
    seen->uploaded = std::max(seen->uploaded, uploaded);
    seen->total = total;
    // A value other than zero stops the transfer, which the caller sees as kHttpAborted.
    return seen->abort ? 1 : 0;
  };
  for (bool abort : {false, true}) {
    Seen seen;
    seen.abort = abort;
    HttpRequest request;
    ASSERT_TRUE(request.Init());
    request.body = std::string(5000, 'b');
    request.progressCallback = callback;
    // The callback writes through this pointer while Post runs, so the object has to outlive that
    // call.
    request.progressUser = &seen;
    std::string response;
    int result = request.Post(server.BaseUrl() + "/up", response);
    if (abort) {
      // The byte counts are left out here, because how much was sent before the abort is not
      // fixed.
      EXPECT_EQ(result, kHttpAborted);
    } else {
      EXPECT_EQ(result, 200);
      EXPECT_EQ(seen.uploaded, 5000);
      EXPECT_EQ(seen.total, 5000);
    }
  }
}

}  // namespace
