// Whether a sound server answers is asked off the caller's thread: a server that takes the
// connection and never answers costs the window's thread nothing, and is asked once. A program
// of its own, so that its first ask is this test's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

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

}  // namespace
