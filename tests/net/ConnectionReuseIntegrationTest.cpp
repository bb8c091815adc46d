#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "net/HttpGlobal.h"
#include "net/HttpMutilPartRequest.h"
#include "net/HttpRequest.h"
#include "net/NetTestSupport.h"
#include "net/ServerApi.h"
#include "net/ServiceTestSupport.h"
#include "service/LoopbackServer.h"
#include "service/SelfSignedCert.h"

namespace {

using namespace std::chrono_literals;
using net_test::TempFolder;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;
using standin::SelfSignedCert;

constexpr char kServiceReply[] = R"({"code":1,"msg":"ok","data":{}})";

// One request of each kind the client sends to its services; true when it got its answer.
// Time-outs are generous: a first TLS connection under the thread sanitizer on a busy machine
// takes seconds, and the cases are about connections, not time-outs.
using Send = std::function<bool(const std::string& base)>;

bool StatisticsPost(const std::string& base) {
  HttpRequest request;
  if (!request.Init()) return false;
  request.timeout = request.connectTimeout = 60;
  request.AddPostField("event", "start_up");
  std::string response;
  return request.Post(base + "/action/collect", response) == 200;
}

bool PlainGet(const std::string& base) {
  HttpRequest request;
  request.timeout = request.connectTimeout = 60;
  std::string response;
  return request.Init() && request.Get(base + "/config", response) == 200;
}

bool SignedRequest(const std::string& base) {
  Json::Value reply;
  return RequestServerApi("web01", "token", service_test::kProduct, "7", service_test::kDevice,
                          base + "/api/list", {{"page", "1"}}, reply, 60) == kServiceOk;
}

const struct {
  const char* name;
  Send send;
} kKinds[] = {
    {"statistics form post", StatisticsPost},
    {"plain get", PlainGet},
    {"signed service request", SignedRequest},
};

// A plain and a TLS server; the client trusts the TLS one through the extra-authority setting.
class ConnectionReuseTest : public net_test::HttpTest {
 protected:
  void SetUp() override {
    _folder.Write("ca.pem", _authority.CertificatePem());
    service_test::WriteSettings({{"ca_bundle", _folder.Utf8("ca.pem")}});
  }

  std::unique_ptr<LoopbackServer> Server(bool tls, LoopbackServer::Handler handler) {
    auto server = std::make_unique<LoopbackServer>(
        std::move(handler), LoopbackServer::Options{.tls = tls, .issuer = &_authority});
    return server->Start() ? std::move(server) : nullptr;
  }

  SelfSignedCert _authority{nullptr, "Loopback Reuse Authority"};
  TempFolder _folder;
};

TEST_F(ConnectionReuseTest, HundredSequentialRequestsShareOneConnection) {
  for (bool tls : {false, true}) {
    for (const auto& kind : kKinds) {
      SCOPED_TRACE(std::string(kind.name) + (tls ? " over https" : " over http"));
      auto server =
          Server(tls, [](const RecordedRequest&) { return Reply::Status(200, kServiceReply); });
      ASSERT_NE(server, nullptr);
      int answered = 0;
      for (int i = 0; i < 100; ++i) answered += kind.send(server->BaseUrl()) ? 1 : 0;
      EXPECT_EQ(answered, 100);
      EXPECT_EQ(server->RequestCount(), 100u);
      EXPECT_EQ(server->ConnectionCount(), 1u);
    }
  }
}

TEST_F(ConnectionReuseTest, ConnectionTheServerClosedIsReplacedWithoutAFailedRequest) {
  for (bool tls : {false, true}) {
    for (const auto& kind : kKinds) {
      SCOPED_TRACE(std::string(kind.name) + (tls ? " over https" : " over http"));
      std::atomic<int> seen = 0;
      // Every tenth answer ends its connection, as a server's idle time-out would.
      auto server = Server(tls, [&seen](const RecordedRequest&) {
        auto reply = Reply::Status(200, kServiceReply);
        reply.closeAfterReply = ++seen % 10 == 0;
        return reply;
      });
      ASSERT_NE(server, nullptr);
      for (int i = 1; i <= 30; ++i) {
        EXPECT_TRUE(kind.send(server->BaseUrl())) << "request " << i;
        if (i % 10 == 0) {
          ASSERT_TRUE(server->WaitForClosedConnections(i / 10, 10s));
        }
      }
      EXPECT_EQ(server->RequestCount(), 30u) << "no request was sent twice";
      EXPECT_EQ(server->ConnectionCount(), 3u);
    }
  }
}

TEST_F(ConnectionReuseTest, PostThatMayHaveReachedTheServerIsNotSentAgain) {
  // The kept-alive connection dies after the server read the request: libcurl would send it
  // again on a fresh connection, which for a POST could do the service's work twice.
  const struct {
    const char* name;
    Send send;
    std::size_t requests;  // what the server sees: the first request and the one that died
  } cases[] = {
      {"statistics form post", StatisticsPost, 2},
      {"signed service request", SignedRequest, 2},
      {"plain get, which may be sent again", PlainGet, 3},
  };
  for (bool tls : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (tls ? " over https" : " over http"));
      std::atomic<int> seen = 0;
      auto server = Server(tls, [&seen](const RecordedRequest&) {
        return ++seen == 2 ? Reply::Close() : Reply::Status(200, kServiceReply);
      });
      ASSERT_NE(server, nullptr);
      EXPECT_TRUE(c.send(server->BaseUrl()));
      const bool second = c.send(server->BaseUrl());
      EXPECT_EQ(server->RequestCount(), c.requests);
      EXPECT_EQ(second, c.requests == 3);
    }
  }
}

TEST_F(ConnectionReuseTest, ThreadsKeepTheirOwnConnectionsAndShareTlsSessions) {
  auto server =
      Server(true, [](const RecordedRequest&) { return Reply::Status(200, kServiceReply); });
  ASSERT_NE(server, nullptr);
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::atomic<int> answered = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // A thread's first TLS connection loads the certificate store, which a loaded machine
      // (or the thread sanitizer) can stretch past the statistics post's 3 s: a patient first
      // request opens the connection the others then use.
      {
        HttpRequest first;
        std::string response;
        first.timeout = first.connectTimeout = 120;
        answered += first.Init() && first.Get(server->BaseUrl() + "/warm", response) == 200;
      }
      for (int i = 1; i < kEach; ++i) {
        answered += kKinds[(t + i) % 3].send(server->BaseUrl()) ? 1 : 0;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(answered, kThreads * kEach);
  EXPECT_EQ(server->RequestCount(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_LE(server->ConnectionCount(), static_cast<std::size_t>(kThreads));
}

// A handle goes from one request of the thread to the next: nothing one request set (a header,
// a body, a method, no-body, a progress callback that aborts, a short time-out) may reach the
// next. Over http, so the kept connection is plain to see in the recorded requests.
TEST_F(ConnectionReuseTest, KeptHandleCarriesNothingIntoTheNextRequest) {
  auto server = Server(false, [](const RecordedRequest& request) {
    auto reply = Reply::Status(200, request.Path() == "/api/list" ? kServiceReply : "hello");
    // Longer than the short time-out of the request before it.
    if (request.Path() == "/slow") reply.delay = 4s;
    return reply;
  });
  ASSERT_NE(server, nullptr);
  const std::string base = server->BaseUrl();
  auto plain = [&base](const char* method, const std::string& target, auto setUp) {
    HttpRequest request;
    if (!request.Init()) return -1;
    request.timeout = request.connectTimeout = 60;
    setUp(request);
    request.url = base + target;
    request.method = method;
    request.SetRequestOptions();
    const int result = request.DoRequest();
    return result == 200 && request.method != "head" && request.responseBody != "hello" ? -2
                                                                                        : result;
  };
  auto signed_ = [&base](const char* token, const std::string& target) {
    Json::Value reply;
    return RequestServerApi("web01", token, service_test::kProduct, "7", service_test::kDevice,
                            base + target, {{"page", "1"}}, reply, 60) == kServiceOk
               ? 200
               : -3;
  };
  auto nothing = [](HttpRequest&) {};
  auto withBody = [](HttpRequest& request) { request.AddPostField("id", "1"); };
  auto abortAtOnce = [](HttpRequest& request) {
    request.AddPostField("big", std::string(2000000, 'x'));
    request.progressCallback = [](int64_t, int64_t, int32_t, void*) { return 1; };
  };
  auto shortTimeOut = [](HttpRequest& request) { request.timeout = 2; };
  constexpr int kAny = 0;  // the short time-out may run out on a busy machine; it is not the case
  const struct {
    const char* target;  // unique per step, to find what the server saw
    std::function<int(const std::string& target)> send;
    int expected;
    const char* method;  // nullptr: the request never arrived whole
    bool withBody;
    bool withToken;
    bool multipart;
  } steps[] = {
      {"/api/list?step=1", [&](auto& t) { return signed_("token", t); }, 200, "POST", true, true,
       true},
      {"/get-after-form", [&](auto& t) { return plain("get", t, nothing); }, 200, "GET", false,
       false, false},
      {"/delete-with-body", [&](auto& t) { return plain("delete", t, withBody); }, 200, "DELETE",
       true, false, false},
      {"/head", [&](auto& t) { return plain("head", t, nothing); }, 200, "HEAD", false, false,
       false},
      {"/get-after-head", [&](auto& t) { return plain("get", t, nothing); }, 200, "GET", false,
       false, false},
      {"/aborted", [&](auto& t) { return plain("post", t, abortAtOnce); }, kHttpAborted, nullptr,
       false, false, false},
      {"/post-after-abort", [&](auto& t) { return plain("post", t, nothing); }, 200, "POST", false,
       false, false},
      {"/short", [&](auto& t) { return plain("get", t, shortTimeOut); }, kAny, nullptr, false,
       false, false},
      {"/slow", [&](auto& t) { return plain("get", t, nothing); }, 200, "GET", false, false, false},
      {"/api/list?step=2", [&](auto& t) { return signed_("", t); }, 200, "POST", true, false, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.target);
    const int result = step.send(step.target);
    if (step.expected != kAny) {
      EXPECT_EQ(result, step.expected);
    }
    if (!step.method) continue;
    const auto all = server->Requests();
    const auto seen = std::find_if(
        all.begin(), all.end(), [&](const RecordedRequest& r) { return r.target == step.target; });
    ASSERT_NE(seen, all.end());
    EXPECT_EQ(seen->method, step.method);
    EXPECT_EQ(!seen->body.empty(), step.withBody) << seen->body.substr(0, 80);
    EXPECT_EQ(!seen->Header("TOKEN").empty(), step.withToken);
    EXPECT_EQ(seen->Header("Content-Type").rfind("multipart/form-data", 0) == 0, step.multipart);
  }
}

}  // namespace
