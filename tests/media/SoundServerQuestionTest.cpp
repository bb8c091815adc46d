// Whether a sound server answers is asked off the caller's thread: a server that takes the
// connection and never answers costs the window's thread the first wait only. A program of its
// own, so that its first ask is this test's.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/VlcSoundOutput.h"
#include "support/TempFolder.h"

namespace {

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

TEST(SoundServerQuestion, AServerThatNeverAnswersCostsOnlyTheFirstAsk) {
  testing_support::TempFolder dir;
  // A socket that takes connections into its queue and never says a word.
  const std::string path = dir.Utf8("native");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 16), 0);
  dir.Write("client.conf", "autospawn = no\n");
  setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", dir.Utf8("client.conf").c_str(), 1);

  const auto first = std::chrono::steady_clock::now();
  EXPECT_FALSE(VlcSoundOutput::ServerAnswers());
  const long long firstMs = MsSince(first);
  // Each new player asks again; the answer is the one already had, while the server is asked
  // again (if at all) on a thread of its own. Half a second is a third of the first ask's bound.
  for (int ask = 2; ask <= 5; ++ask) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(VlcSoundOutput::ServerAnswers()) << "ask " << ask;
    EXPECT_LT(MsSince(start), 500) << "ask " << ask << " waited for the server";
  }
  std::printf("the first ask took %lld ms\n", firstMs);
  ::close(listener);
}

}  // namespace
