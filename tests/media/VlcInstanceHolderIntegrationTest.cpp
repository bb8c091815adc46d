#include "media/VlcInstanceHolder.h"

#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
// Loading libvlc's plug-ins takes about a second on a quiet machine, far longer on a busy one.
constexpr auto kBound = 120s;

void Silent(VlcInstanceHolder& holder) {
  holder._extraArgs = {"--aout=adummy", "--vout=dummy", "--quiet"};
}

// Releasing the last reference unloads libvlc's plug-ins, whose lasting allocations the leak
// checker would then report; one reference kept to the end keeps them reachable.
void KeepToTheEnd(libvlc_instance_t* instance) {
  static std::vector<libvlc_instance_t*> kept;
  if (instance == nullptr) return;
  libvlc_retain(instance);
  kept.push_back(instance);
}

// The program makes the instance only once its window stands; a player may come first.
TEST(VlcInstanceHolder, APlayerThatComesBeforeTheStartGetsTheInstance) {
  VlcInstanceHolder holder;
  Silent(holder);
  ASSERT_EQ(holder.Get(), nullptr);
  libvlc_instance_t* instance = holder.WaitForInstance(kBound);
  ASSERT_NE(instance, nullptr);
  KeepToTheEnd(instance);
  EXPECT_EQ(holder.Get(), instance);
  EXPECT_FALSE(holder.StartInitThread()) << "a second instance was started";
}

TEST(VlcInstanceHolder, APlayerThatComesDuringTheCreationWaitsForIt) {
  VlcInstanceHolder holder;
  Silent(holder);
  ASSERT_TRUE(holder.StartInitThread());
  libvlc_instance_t* instance = holder.WaitForInstance(kBound);
  ASSERT_NE(instance, nullptr);
  KeepToTheEnd(instance);
  EXPECT_EQ(holder.WaitForInstance(kBound), instance);
}

}  // namespace
