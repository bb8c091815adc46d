// The hand-over from other threads to the thread that made it, which the video sink and the
// frame reader share.
#include "base/ThreadHandOver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <thread>
#include <vector>

namespace {

// The receiving thread's event loop, which this program shares with tests that make their own.
class ThreadHandOverTest : public ::testing::Test {
 protected:
  int _argc = 1;
  char _arg0[8] = "test";
  char* _argv[2] = {_arg0, nullptr};
  QCoreApplication _app{_argc, _argv};
};

struct Heard {
  std::vector<int> keys;
  bool offThread = false;
  void operator()(int key) {
    keys.push_back(key);
    offThread |= QCoreApplication::instance()->thread() != QThread::currentThread();
  }
};

// Keys posted on another thread reach the handler on this one, each once while it waits, in
// the order they first came. Nothing reaches it once it is closed, not even what was posted
// before, nor what a poster that outlived it posts.
TEST_F(ThreadHandOverTest, KeysComeMergedInOrderOnTheMakingThreadAndNoneAfterTheClose) {
  Heard heard;
  auto handOver = std::make_unique<ThreadHandOver>([&](int key) { heard(key); });
  std::thread([poster = handOver->Poster()] {
    for (int key : {3, 1, 3, 2, 1}) poster(key);
  }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.keys, (std::vector<int>{3, 1, 2}));
  EXPECT_FALSE(heard.offThread);
  // Once drained, a key comes again.
  handOver->Post(3);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.keys, (std::vector<int>{3, 1, 2, 3}));

  heard.keys.clear();
  const auto poster = handOver->Poster();
  handOver->Post(4);
  handOver.reset();
  poster(5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(heard.keys.empty());
}

// The handler's owner may go while it handles a key (the player deleted on an event): the keys
// waiting behind that one reach nobody.
TEST_F(ThreadHandOverTest, AHandlerThatClosesItHearsNothingMore) {
  std::vector<int> keys;
  std::unique_ptr<ThreadHandOver> handOver;
  handOver = std::make_unique<ThreadHandOver>([&](int key) {
    keys.push_back(key);
    if (key == 1) handOver.reset();
  });
  handOver->Post(1);
  handOver->Post(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(keys, (std::vector<int>{1}));
}

}  // namespace
