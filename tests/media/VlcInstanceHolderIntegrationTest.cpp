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

// The program allows the creation once its window stands, and a page with a player wants it:
// the instance is begun when both have happened, in either order, never on one alone, and what
// the first player wants ready with it (the sound server's question) is asked once.
TEST(VlcInstanceHolder, TheCreationBeginsOnceTheStartAllowsItAndAPlayerWantsIt) {
  const struct {
    const char* name;
    bool allow;
    bool want;
    bool allowFirst;
  } cases[] = {
      {"allowed, no player yet", true, false, true},
      {"a player, not yet allowed", false, true, true},
      {"allowed, then a player", true, true, true},
      {"a player, then allowed", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VlcInstanceHolder holder;
    Silent(holder);
    int asked = 0;
    auto allow = [&] {
      if (c.allow) holder.AllowStart([&asked] { ++asked; });
    };
    if (c.allowFirst) allow();
    if (c.want) holder.Want();
    if (!c.allowFirst) allow();
    const bool begun = c.allow && c.want;
    EXPECT_EQ(asked, begun ? 1 : 0);
    if (begun) {
      // A second page with a player asks nothing again.
      holder.Want();
      EXPECT_EQ(asked, 1);
    }
    EXPECT_EQ(holder.StartInitThread(), !begun) << "the creation began on one condition alone";
    libvlc_instance_t* instance = holder.WaitForInstance(kBound);
    ASSERT_NE(instance, nullptr);
    KeepToTheEnd(instance);
  }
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
