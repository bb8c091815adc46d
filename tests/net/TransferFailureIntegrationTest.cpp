// What a finished request hands back for the user: the kind of failure, or nothing once the
// same request object is answered.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "base/FailureReason.h"
#include "net/HttpMutilPartRequest.h"
#include "net/NetTestSupport.h"
#include "service/LoopbackServer.h"

namespace {

using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;

class TransferFailureTest : public net_test::HttpTest {};

// Each row uses one request object twice: first against a port where nothing listens, then against
// the row's own server. The second cause must replace the first, down to kNone after an answer.
TEST_F(TransferFailureTest, EachWayARequestFailsIsToldAndASuccessTellsNone) {
  const struct {
    const char* name;
    std::function<Reply(const RecordedRequest&)> handler;  // none: nothing listens
    FailureCause cause;
  } cases[] = {
      {"service stopped", nullptr, FailureCause::kServiceUnreachable},
      {"service hangs", [](auto&) { return Reply::Silent(); }, FailureCause::kNoAnswer},
      {"connection dropped", [](auto&) { return Reply::Close(); }, FailureCause::kConnectionLost},
      {"server error", [](auto&) { return Reply::Status(502, "bad gateway"); },
       FailureCause::kServiceError},
      {"answered", [](auto&) { return Reply::Status(200, "{}"); }, FailureCause::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the if below, so the server stays up until the round is over.
    std::unique_ptr<LoopbackServer> server;
    // Stays in use when the row has no handler, which is how a stopped service is played.
    std::string url = "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort());
    if (c.handler) {
      server = std::make_unique<LoopbackServer>(c.handler);
      ASSERT_TRUE(server->Start());
      url = server->BaseUrl();
    }
    HttpMutilPartRequest request;
    ASSERT_TRUE(request.Init());
    request.AddFormField("text", "a");
    request.method = "post";
    // Reply.Silent() never answers, so that row ends only when the request itself gives up.
    request.timeout = 1;
    // An earlier failure of the object must not outlive a later answer.
    request.url = "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort()) + "/a";
    request.SetRequestOptions();
    request.DoRequest();
    // Makes sure a failure was really recorded; without one, kNone in the last row would prove
    // nothing.
    ASSERT_EQ(request.LastFailureCause(), FailureCause::kServiceUnreachable);
    request.url = url + "/voice/synthetic";
    request.SetRequestOptions();
    request.DoRequest();
    EXPECT_EQ(request.LastFailureCause(), c.cause);
  }
}

}  // namespace
