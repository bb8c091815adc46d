// Whether a sound server answers is asked off the caller's thread: a server that takes the
// connection and never answers costs the window's thread nothing, and is asked once. A program
// of its own, so that its first ask is this test's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "media/SystemVolume.h"
#include "media/VlcSoundOutput.h"
#include "media/VlcSoundServerQuestion.h"
#include "support/SilentSoundServer.h"

namespace {

// Takes the connection waiting on the listener, if any; true when there was one.
bool TakeConnection(int listener) {
  const int connection = ::accept(listener, nullptr, nullptr);
  if (connection < 0) return false;
  // Held open, unanswered, to the test's end: the question gives up by its own deadline.
  return true;
}

TEST(SoundServerQuestion, AServerThatNeverAnswersIsAskedOnceAndTakenForSilent) {
  testing_support::SilentSoundServer server;
  ASSERT_TRUE(server.Listening());
  const int listener = server.Listener();
  using Answer = VlcSoundServerQuestion::Answer;
  VlcSoundServerQuestion& question = VlcSoundServerQuestion::Instance();
  // The program's start asks without waiting: the question reaches the server after the call
  // returned, on a thread of its own (the accept below waits for it).
  VlcSoundOutput::AskServer();
  EXPECT_TRUE(TakeConnection(listener)) << "the start's question never reached the server";
  ASSERT_EQ(::fcntl(listener, F_SETFL, O_NONBLOCK), 0);
  // A player made meanwhile is told what is known without a question of its own.
  question.Known();
  EXPECT_FALSE(TakeConnection(listener)) << "a player asked the server again";
  // Its sound output waits for that same question's answer on libvlc's thread, and asks no
  // second time.
  EXPECT_EQ(question.Await(nullptr), Answer::kSilent);
  EXPECT_FALSE(TakeConnection(listener)) << "the first player asked the server again";
  // A server that says nothing is not taken for none: libvlc's own output would reach for it.
  EXPECT_FALSE(VlcSoundOutput::ServerKnownAbsent());
  // Each new player asks again; the answer is the one already had: none of them reaches the
  // server before it returns, so none waited for it.
  for (int ask = 2; ask <= 5; ++ask) {
    EXPECT_EQ(question.Known(), Answer::kSilent) << "ask " << ask;
    EXPECT_EQ(question.Await(nullptr), Answer::kSilent) << "ask " << ask;
    EXPECT_FALSE(TakeConnection(listener)) << "ask " << ask << " asked the server";
  }
}

// The pages read the system's volume as a play starts, on the window's thread: a server that takes
// the connection and never answers is asked on a thread of its own, and the call gives the last
// answer (none yet: 50, not muted) while the question still waits. It once waited there for the
// server, the window frozen, and let the connection go only as it returned.
TEST(SystemVolumeOfAHangingServer, IsTheLastAnswerWhileTheQuestionStillWaits) {
  testing_support::SilentSoundServer server;
  ASSERT_TRUE(server.Listening());
  EXPECT_EQ(GetSystemVolume(), 50);
  pollfd waiting{server.Listener(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 60000), 1) << "the volume's question never reached the server";
  const int connection = ::accept(server.Listener(), nullptr, nullptr);
  ASSERT_GE(connection, 0);
  ASSERT_EQ(::fcntl(connection, F_SETFL, O_NONBLOCK), 0);
  // What the client said is read; a connection let go reads as ended after it.
  char said[4096];
  ssize_t got = 0;
  while ((got = ::recv(connection, said, sizeof said, 0)) > 0) {
  }
  EXPECT_TRUE(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      << "the call returned only once its question had let the server go";
  // Asked again meanwhile, the call gives the last answer and asks no second question.
  ASSERT_EQ(::fcntl(server.Listener(), F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(GetSystemVolume(), 50);
  EXPECT_FALSE(TakeConnection(server.Listener())) << "a second question reached the server";
  ::close(connection);
}

}  // namespace
