#include "net/DataPostMgr.h"

#include <gtest/gtest.h>

#include <atomic>

#include "net/NetTestSupport.h"
#include "net/ServiceTestSupport.h"
#include "service/LoopbackServer.h"
#include "service/MakerWebService.h"

namespace {

using standin::MakerWebService;
using standin::Reply;
using namespace std::chrono_literals;

constexpr char kCollect[] = "action/collect";

std::shared_ptr<DataPostAppInfo> AppInfo(const std::string& uid = "") {
  return std::make_shared<DataPostAppInfo>(
      DataPostAppInfo{service_test::kDevice, uid, "1.0.0.1", service_test::kProduct, "web01", ""});
}

std::shared_ptr<DataPostInfo> Event(const std::string& name, const std::string& errorMsg = {}) {
  Json::Value extras(Json::objectValue);
  if (!errorMsg.empty()) extras["errorMsg"] = errorMsg;
  return MakeDataPostInfo(name, extras);
}

std::vector<std::string> EventNames(const std::vector<standin::ServiceCall>& calls) {
  std::vector<std::string> names;
  for (const auto& call : calls) names.push_back(call.Field("event"));
  return names;
}

class DataPostTest : public net_test::HttpTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_service.Start());
    service_test::WriteSettings({{"api_domain", _service.Root()}});
  }

  MakerWebService _service;
  DataPostMgr _reporter;
};

TEST_F(DataPostTest, EventsArriveInOrderAsPlainFormPosts) {
  _reporter.PushData(Event("start_up"));  // before the start: waits for the thread
  ASSERT_TRUE(_reporter.Start(AppInfo()));
  _reporter.PushData(Event(""));  // no name: dropped without a request
  _reporter.PushData(Event("picture_fail", "77,18,Open api qps & limit=1 + 100%"));
  _reporter.PushData(Event("device_active"));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 3, 10s));
  _reporter.Stop();

  const auto calls = _service.Calls(kCollect);
  EXPECT_EQ(EventNames(calls),
            (std::vector<std::string>{"start_up", "picture_fail", "device_active"}));
  const auto& call = calls[1];
  EXPECT_EQ(call.request.method, "POST");
  EXPECT_TRUE(call.signatureValid) << "no signature, time or token headers";
  EXPECT_EQ(call.FieldNames(), (std::vector<std::string>{"type", "event", "device_number",
                                                         "version", "product", "channel", "msg"}));
  EXPECT_EQ(call.Field("msg"), "77,18,Open api qps & limit=1 + 100%");
  EXPECT_EQ(call.Field("device_number"), service_test::kDevice);
}

TEST_F(DataPostTest, UidFollowsSignInAndSignOut) {
  ASSERT_TRUE(_reporter.Start(AppInfo()));
  _reporter.PushData(Event("e1"));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 1, 10s));
  _reporter.SetUid("u-42");
  _reporter.PushData(Event("e2"));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 2, 10s));
  _reporter.SetUid("");
  _reporter.PushData(Event("e3"));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 3, 10s));
  _reporter.Stop();

  const auto calls = _service.Calls(kCollect);
  EXPECT_FALSE(calls[0].HasField("uid"));
  EXPECT_EQ(calls[1].Field("uid"), "u-42");
  EXPECT_FALSE(calls[2].HasField("uid"));
}

TEST_F(DataPostTest, ASecondStartKeepsTheFirstRecord) {
  ASSERT_TRUE(_reporter.Start(AppInfo("first")));
  EXPECT_TRUE(_reporter.Start(AppInfo("second")));
  _reporter.PushData(Event("e"));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 1, 10s));
  _reporter.Stop();
  EXPECT_EQ(_service.Calls(kCollect)[0].Field("uid"), "first");
}

TEST_F(DataPostTest, StopLeavesPendingEventsUnsentAndLaterEventsQueued) {
  // The service asks for the stop while the first post is in flight, so the rest are pending.
  _service.Handle(kCollect, [this](const standin::ServiceCall&) {
    _reporter.RequestStop();
    return MakerWebService::SuccessReply(Json::Value());
  });
  for (const char* name : {"a", "b", "c", "d"}) _reporter.PushData(Event(name));
  ASSERT_TRUE(_reporter.Start(AppInfo()));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 1, 10s));
  _reporter.Stop();
  EXPECT_FALSE(_reporter.IsStarted());
  _reporter.PushData(Event("after"));

  EXPECT_EQ(EventNames(_service.Calls(kCollect)), std::vector<std::string>{"a"});
  EXPECT_EQ(_reporter.QueuedEvents().size(), 4u);
}

TEST_F(DataPostTest, FailedPostsAreDroppedNotRetried) {
  std::atomic<int> answered = 0;
  _service.Handle(kCollect, [&answered](const standin::ServiceCall&) {
    return ++answered <= 2 ? Reply::Status(503, "busy") : Reply::Close();
  });
  for (const char* name : {"a", "b", "c", "d"}) _reporter.PushData(Event(name));
  ASSERT_TRUE(_reporter.Start(AppInfo()));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 4, 10s));
  _reporter.Stop();
  EXPECT_EQ(EventNames(_service.Calls(kCollect)), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(_reporter.QueuedEvents().empty());
}

TEST_F(DataPostTest, StopReturnsWithTheServiceDown) {
  // The service this reporter posts to goes down: its own port now refuses connections, so an
  // event that still reached it would show in its calls.
  const std::string root = _service.Root();
  _service.Stop();
  service_test::WriteSettings({{"api_domain", root}});
  for (const char* name : {"a", "b", "c"}) _reporter.PushData(Event(name));
  _reporter.stopBound = 30s;
  ASSERT_TRUE(_reporter.Start(AppInfo()));
  const auto started = std::chrono::steady_clock::now();
  _reporter.Stop();
  // Refused connections fail at once: the stop waits for one post at most, never for the
  // bound it would give up at.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_FALSE(_reporter.IsStarted());
  EXPECT_TRUE(_service.Calls().empty());
}

TEST_F(DataPostTest, StopOfAnIdleReporterDoesNotWaitForTheIdleTimer) {
  ASSERT_TRUE(_reporter.Start(AppInfo()));
  _reporter.PushData(Event("e"));
  ASSERT_TRUE(_service.WaitForCalls(kCollect, 1, 10s));
  // After its one post the thread waits for the next event, up to its 5 s idle timer.
  ASSERT_TRUE(_reporter.WaitUntilIdle(10s));
  _reporter.stopBound = 30s;
  const auto started = std::chrono::steady_clock::now();
  _reporter.Stop();
  // A stop that only the idle timer ended would take 5 s; generous slack below that.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
  EXPECT_FALSE(_reporter.IsStarted());
  _reporter.Stop();  // a second stop returns at once
}

}  // namespace
