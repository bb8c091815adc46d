/*
 * Drives the player by hand through opening, playing, pausing, stopping and reaching the end, and
 * checks the reported events, the player's inner state and the number of living library objects.
 * Tests write positions and failures into the shared fakemedia::State() and then call OnTimer with
 * one of the player's timer ids. The end is found in two steps: a progress tick at the stop
 * position trades the progress timer for the end timer, whose tick reports the end. In _state, 0
 * means opened or paused, 1 playing and 2 stopped; a timer id of 0 means no timer.
 */
#include "media/QvMediaPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeMediaLibrary.h"
#include "support/TempFolder.h"

// The player over a scripted library. The event loop never runs here: the tests hand the
// player its timer ticks, so every step is deterministic.
namespace {

using fakemedia::RecordingReceiver;
using fakemedia::State;
using Events = std::vector<std::string>;

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakemedia::Reset();
    fakemedia::Bind();
    file = folder.str() + "/preview.mp3";
    // Open refuses a path that does not exist, so a real file is needed even though its content is
    // irrelevant.
    ASSERT_TRUE(testing_support::WriteBytes(file, "the fake library never reads it"));
    // Widening byte by byte is correct only while the temporary path is plain ASCII.
    wfile = std::wstring(file.begin(), file.end());
  }
  void TearDown() override {
    // The player goes before the library is unbound, so that it can still release its media and
    // playback through it.
    player.reset();
    fakemedia::Unbind();
  }

  // Stop, receiver, Open, Play: the order every preview uses.
  void StartPreview() {
    // Stop forgets the receiver, so it must come before SetCallback. Open would do the same to a
    // receiver set while an old preview is still open.
    player->Stop();
    player->SetCallback(&receiver, "item", "tag");
    ASSERT_TRUE(player->Open(wfile));
    ASSERT_TRUE(player->Play());
  }

  testing_support::TempFolder folder;
  std::string file;
  std::wstring wfile;
  RecordingReceiver receiver;
  // Declared after receiver, so it is destroyed first: a player that goes away during a preview
  // may still report a stop.
  std::unique_ptr<QvMediaPlayer> player = std::make_unique<QvMediaPlayer>();
};

TEST_F(PlayerTest, OpenReadsTheDurationAndNeitherPlaysNorReports) {
  State().stop = 2345;
  player->SetCallback(&receiver, "item", "tag");
  ASSERT_TRUE(player->Open(wfile));
  // The duration comes from the stop position the library gives, here 2345, and is known before
  // anything plays.
  EXPECT_EQ(player->_duration, 2345);
  EXPECT_EQ(player->GetDuration(), 2345);
  EXPECT_EQ(player->_state, 0);
  EXPECT_EQ(State().plays, 0);
  EXPECT_TRUE(receiver.events.empty());
}

TEST_F(PlayerTest, OpenFailuresLeaveNothingOpen) {
  // An empty or missing path changes nothing, not even the preview that plays.
  StartPreview();
  receiver.events.clear();
  // Both paths are rejected before Open touches the current preview, which is why the state stays
  // 1 and no stop is reported.
  EXPECT_FALSE(player->Open(L""));
  EXPECT_FALSE(player->Open(wfile + L".absent"));
  EXPECT_EQ(player->_state, 1);
  EXPECT_TRUE(receiver.events.empty());

  // A file the library cannot build playback for: the media object is released too.
  State().createResult = -1;
  EXPECT_FALSE(player->Open(wfile));
  EXPECT_EQ(player->_media, nullptr);
  EXPECT_EQ(player->_playback, nullptr);
  // This Open got past the path checks and had already closed the running preview, so zero covers
  // the old objects as well as the half-built new ones.
  EXPECT_EQ(State().mediaAlive, 0);
  EXPECT_EQ(State().playbacksAlive, 0);

  // Without the library nothing opens.
  State().createResult = 0;
  // TearDown unbinds once more, so Unbind must bear a second call.
  fakemedia::Unbind();
  EXPECT_FALSE(player->Open(wfile));
  EXPECT_EQ(player->_media, nullptr);
}

TEST_F(PlayerTest, PlayStartsOnceAndReportsStart) {
  StartPreview();
  EXPECT_EQ(receiver.events, Events({"start item tag"}));
  EXPECT_EQ(player->_state, 1);
  EXPECT_NE(player->_progressTimer, 0);

  // Playing again while playing fails quietly; the first playback goes on.
  EXPECT_FALSE(player->Play());
  EXPECT_EQ(receiver.events, Events({"start item tag"}));
  // One play call and one living playback show that the refused Play neither restarted the first
  // nor built another.
  EXPECT_EQ(State().plays, 1);
  EXPECT_EQ(State().playbacksAlive, 1);
}

TEST_F(PlayerTest, PlayWithNothingOpenReportsStop) {
  player->SetCallback(&receiver, "item", "tag");
  EXPECT_FALSE(player->Play());
  // The receiver hears a stop even though nothing started, so it is not left waiting for an
  // outcome.
  EXPECT_EQ(receiver.events, Events({"stop item tag"}));
}

TEST_F(PlayerTest, PlayWithoutReceiverStartsNoTimer) {
  ASSERT_TRUE(player->Open(wfile));
  ASSERT_TRUE(player->Play());
  // With no one to report to, no ticks are needed. It also means that no end check follows, so
  // such a playback is not stopped by the player's timers.
  EXPECT_EQ(player->_progressTimer, 0);
  EXPECT_EQ(State().plays, 1);
}

TEST_F(PlayerTest, PauseOnlyWhilePlaying) {
  StartPreview();
  ASSERT_TRUE(player->Pause());
  EXPECT_EQ(player->_progressTimer, 0);
  // Pausing returns to the same state as after Open, so Play works again without a new Open and
  // reports a second start. A second Pause finds state 0 and fails without an event.
  EXPECT_EQ(player->_state, 0);
  EXPECT_FALSE(player->Pause());
  ASSERT_TRUE(player->Play());
  EXPECT_EQ(receiver.events, Events({"start item tag", "pause item tag", "start item tag"}));
  EXPECT_EQ(State().pauses, 1);
}

TEST_F(PlayerTest, StopReleasesReportsAndForgetsTheReceiver) {
  StartPreview();
  // Any recognisable pointer would do here. It lets the test see that the stop report carries the
  // user data, which must therefore be cleared only after the report.
  player->_userData = &receiver;
  ASSERT_TRUE(player->Stop());
  EXPECT_EQ(receiver.events, Events({"start item tag", "stop item tag"}));
  EXPECT_EQ(receiver.lastUserData, &receiver);
  EXPECT_EQ(State().stops, 1);
  EXPECT_EQ(State().mediaAlive, 0);
  EXPECT_EQ(State().playbacksAlive, 0);
  EXPECT_EQ(player->_callback, nullptr);
  EXPECT_TRUE(player->_path.empty() && player->_tag.empty());
  EXPECT_EQ(player->_userData, nullptr);
  EXPECT_EQ(player->_state, 2);
  EXPECT_EQ(player->GetDuration(), 0);

  // Stopped: Play needs a new Open; a second Stop reports nothing.
  EXPECT_TRUE(player->Stop());
  // The first Stop cleared the receiver, so the second still succeeds but has no one to tell.
  EXPECT_EQ(receiver.events.size(), 2u);
}

TEST_F(PlayerTest, OpenWhilePlayingStopsTheOldPreviewAndDropsAReceiverSetTooEarly) {
  StartPreview();
  RecordingReceiver second;
  player->SetCallback(&second, "next", "tag2");  // without Stop first: the trap
  ASSERT_TRUE(player->Open(wfile));
  // Open stops the old preview, but the report goes to whichever receiver is set at that moment,
  // under the new names. That receiver is then forgotten, so the new preview is open with no one
  // listening.
  EXPECT_EQ(second.events, Events({"stop next tag2"}));
  EXPECT_EQ(player->_callback, nullptr);
  EXPECT_EQ(State().playbacksAlive, 1);
}

TEST_F(PlayerTest, ProgressUntilTheStopThenOneEndCheck) {
  StartPreview();
  State().current = 100;
  player->OnTimer(player->_progressTimer);
  State().current = 250;
  player->OnTimer(player->_progressTimer);
  // The tick at the stop position reports no progress. It only swaps the timers, so the event list
  // ends at 250.
  State().current = State().stop;
  player->OnTimer(player->_progressTimer);
  EXPECT_EQ(receiver.events,
            Events({"start item tag", "progress 100 item tag", "progress 250 item tag"}));
  EXPECT_EQ(player->_progressTimer, 0);
  EXPECT_NE(player->_endTimer, 0);
  // Ticks of timers that are not the player's do nothing.
  player->OnTimer(0);
  player->OnTimer(987654);
  EXPECT_EQ(receiver.events.size(), 3u);
}

TEST_F(PlayerTest, EndCheckOutcomes) {
  // The receiver's answer to the end decides what follows: -1 stops and releases, while 0 leaves
  // the media open in state 1 with both timers off. If the position has moved back below the stop,
  // the receiver is not asked at all and the end timer keeps running.
  const struct {
    const char* name;
    int endResult;
    bool movedBack;
    Events tail;
    int state;
    bool open;
  } cases[] = {
      {"default answer stops", -1, false, {"end item tag", "stop item tag"}, 2, false},
      {"zero keeps it open", 0, false, {"end item tag"}, 1, true},
      {"moved back: no end yet", -1, true, {}, 1, true},
  };
  for (const auto& c : cases) {
    fakemedia::Reset();
    receiver = RecordingReceiver();
    receiver.endResult = c.endResult;
    StartPreview();
    State().current = State().stop;
    player->OnTimer(player->_progressTimer);
    // Drops the start event, so that only what the end check causes is compared with the tail.
    receiver.events.clear();
    if (c.movedBack) State().current = 10;
    player->OnTimer(player->_endTimer);
    EXPECT_EQ(receiver.events, c.tail) << c.name;
    EXPECT_EQ(player->_state, c.state) << c.name;
    EXPECT_EQ(player->_media != nullptr, c.open) << c.name;
    EXPECT_EQ(player->_progressTimer, 0) << c.name;
    EXPECT_EQ(player->_endTimer != 0, c.movedBack) << c.name;
    // Two of the cases leave the preview open. It is closed here, before Reset starts the fake's
    // counts afresh for the next case.
    player->Stop();
  }
}

TEST_F(PlayerTest, FailedReadsAreNeitherProgressNorTheEnd) {
  // A file whose header gives no length cannot tell its positions until its pipeline has found
  // one; the preview must go on through such reads, at either timer, and still end at its end.
  const struct {
    const char* name;
    bool duringEndCheck;
  } cases[] = {{"progress ticks", false}, {"end checks", true}};
  for (const auto& c : cases) {
    fakemedia::Reset();
    receiver = RecordingReceiver();
    StartPreview();
    // Brings the player to its end timer while reads still work, so that the failures below hit
    // the end check.
    if (c.duringEndCheck) {
      State().current = State().stop;
      player->OnTimer(player->_progressTimer);
    }
    receiver.events.clear();
    State().positionsResult = -1;
    // Several ticks in a row show that failed reads do not add up to a stop: the same timer must
    // still be running afterwards.
    for (int tick = 0; tick < 3; ++tick) {
      player->OnTimer(c.duringEndCheck ? player->_endTimer : player->_progressTimer);
    }
    EXPECT_TRUE(receiver.events.empty()) << c.name;
    EXPECT_EQ(player->_state, 1) << c.name;
    ASSERT_NE(player->_media, nullptr) << c.name;
    EXPECT_NE(c.duringEndCheck ? player->_endTimer : player->_progressTimer, 0) << c.name;

    State().positionsResult = 0;
    // Only the progress case still has to reach the end: 400 is reported, then the stop position
    // starts the end timer. In the other case the position has been at the stop since before the
    // failures.
    if (!c.duringEndCheck) {
      State().current = 400;
      player->OnTimer(player->_progressTimer);
      State().current = State().stop;
      player->OnTimer(player->_progressTimer);
    }
    player->OnTimer(player->_endTimer);
    const Events expected = c.duringEndCheck
                                ? Events{"end item tag", "stop item tag"}
                                : Events{"progress 400 item tag", "end item tag", "stop item tag"};
    EXPECT_EQ(receiver.events, expected) << c.name;
    EXPECT_EQ(player->_media, nullptr) << c.name;
  }
}

TEST_F(PlayerTest, PositionsCompareUnsigned) {
  // A negative position reads as huge: no progress, straight to the end check.
  StartPreview();
  // Read as an unsigned 32-bit number, -5 is 4294967291, which lies beyond the stop position.
  State().current = -5;
  player->OnTimer(player->_progressTimer);
  EXPECT_EQ(player->_progressTimer, 0);
  EXPECT_NE(player->_endTimer, 0);
}

// The context is the address of the test's unique_ptr, not of the player, so the pointer is null
// afterwards and the test can check it.
void DestroyPlayer(void* context) {
  static_cast<std::unique_ptr<QvMediaPlayer>*>(context)->reset();
}

TEST_F(PlayerTest, ReceiverMayDestroyThePlayerInsideACallback) {
  for (const char* event : {"end", "stop", "start"}) {
    fakemedia::Reset();
    // The previous round destroyed its player, so a new one is needed.
    player = std::make_unique<QvMediaPlayer>();
    receiver = RecordingReceiver();
    receiver.hookOn = event;
    receiver.hook = DestroyPlayer;
    receiver.hookContext = &player;
    player->SetCallback(&receiver, "item", "tag");
    ASSERT_TRUE(player->Open(wfile));
    // With the "start" hook the player dies inside this call, yet Play must still return true, so
    // it may not touch its members after the report.
    ASSERT_TRUE(player->Play());
    if (player) {
      State().current = State().stop;
      player->OnTimer(player->_progressTimer);
      // The tick above only swaps timers, so the player is still alive here. "end" destroys it
      // while the end is being reported, "stop" during the stop that follows.
      player->OnTimer(player->_endTimer);
    }
    EXPECT_EQ(player, nullptr) << event;
    // Exactly zero: the playback and media are released once, even when destruction interrupts the
    // player's own work.
    EXPECT_EQ(State().playbacksAlive, 0) << event;
    EXPECT_EQ(State().mediaAlive, 0) << event;
  }
}

}  // namespace
