// The start's hold on the network library: requests on other threads wait for the release (or
// the bound), the holding thread never waits for itself.
#include "net/HttpGlobal.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A request's first step on a thread of its own; `done` is set once the library answered.
class RequestThread {
 public:
  RequestThread()
      : _thread([this] {
          CURL* handle = curl_easy_init();
          _gotHandle = handle != nullptr;
          curl_easy_cleanup(handle);
          _done = true;
        }) {}
  ~RequestThread() {
    if (_thread.joinable()) _thread.join();
  }
  void Join() { _thread.join(); }
  bool Done() const { return _done; }
  bool GotHandle() const { return _gotHandle; }

 private:
  std::atomic<bool> _done{false};
  std::atomic<bool> _gotHandle{false};
  std::thread _thread;
};

bool WaitForWaiters(int count) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (ThreadsWaitingForNetwork() != count) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

class NetworkHold : public ::testing::Test {
 protected:
  void TearDown() override { ReleaseNetworkRequests(); }
};

TEST_F(NetworkHold, RequestsOnOtherThreadsWaitForTheReleaseAndThenGoOn) {
  HoldNetworkRequests(10min);
  RequestThread first;
  RequestThread second;
  ASSERT_TRUE(WaitForWaiters(2)) << "the requests did not wait for the release";
  EXPECT_FALSE(first.Done());
  EXPECT_FALSE(second.Done());
  ReleaseNetworkRequests();
  first.Join();
  second.Join();
  EXPECT_TRUE(first.GotHandle());
  EXPECT_TRUE(second.GotHandle());
  EXPECT_EQ(ThreadsWaitingForNetwork(), 0);
  // Released means released: a later request does not wait at all.
  RequestThread later;
  later.Join();
  EXPECT_TRUE(later.GotHandle());
}

TEST_F(NetworkHold, TheHoldingThreadNeverWaitsForItself) {
  HoldNetworkRequests(10min);
  CURL* handle = curl_easy_init();
  EXPECT_NE(handle, nullptr);
  curl_easy_cleanup(handle);
  EXPECT_EQ(ThreadsWaitingForNetwork(), 0);
}

// A start whose release never comes (it failed before its window stood) holds nobody for good.
TEST_F(NetworkHold, TheBoundEndsTheWaitWithoutARelease) {
  HoldNetworkRequests(50ms);
  RequestThread request;
  request.Join();
  EXPECT_TRUE(request.GotHandle());
}

}  // namespace
