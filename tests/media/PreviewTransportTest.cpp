// The preview's play, pause and seek over a player that takes each request at once and reports
// the change later, as libvlc does: what the player is asked, where the preview stands and which
// of the player's reports the page hears, step by step.
#include "media/PreviewTransport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Records the requests; its time is what it was last sought to or told to stand at.
class FakeEngine : public PreviewTransport::Engine {
 public:
  void Start() override { calls.push_back("start"); }
  void SetPause(bool pause) override { calls.push_back(pause ? "pause" : "resume"); }
  void Seek(int64_t ms) override {
    calls.push_back("seek " + std::to_string(ms));
    time = ms;
  }
  int64_t Time() const override { return time; }
  int64_t NowMs() const override { return now; }
  void HoldSound() override { calls.push_back("hold"); }
  void ReleaseSound() override { calls.push_back("release"); }

  std::vector<std::string> calls;
  int64_t time = 0;
  int64_t now = 0;
};

// One step: what the user does or what the player reports, with what must follow.
struct Step {
  enum Kind { kPlay, kPause, kSeek, kPlays, kPauses, kEnds, kStandsAt, kAfter } kind;
  int64_t ms = 0;
  // Requests the player gets from this step, in order.
  std::vector<std::string> calls;
  // For a report: whether the page hears it.
  bool heard = true;
  // After the step: playing as asked, and where the preview stands.
  bool playing = false;
  int64_t time = 0;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

using S = Step;
const Case kCases[] = {
    {"OpenPlayPauseResume",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 800, {}, true, true, 800},
         {S::kPause, 0, {"hold", "pause"}, true, false, 800},
         {S::kPauses, 0, {}, true, false, 800},
         // A play from a pause resumes the same player: no new start.
         {S::kPlay, 0, {"release", "resume"}, true, true, 800},
         {S::kPlays, 0, {}, true, true, 800},
     }},
    {"APlaceChosenWhilePausedIsWhereThePlayStartsAndWhatTheTimeSays",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kPauses, 0, {}, true, false, 0},
         {S::kSeek, 5000, {"seek 5000"}, true, false, 5000},
         // libvlc reports playing for a moment after a seek while paused, and a time of its own;
         // the pause is asked again, as after a pause libvlc dropped while opening.
         {S::kPlays, 0, {"pause"}, false, false, 5000},
         {S::kStandsAt, 5040, {}, true, false, 5000},
         // Paused again: what the user sees already, told again.
         {S::kPauses, 0, {}, true, false, 5000},
         {S::kPlay, 0, {"release", "resume"}, true, true, 5000},
     }},
    {"ASeekWhileThePauseIsOnItsWayGoesBackToThePlaceAtThePlay",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 12800, {}, true, true, 12800},
         {S::kPause, 0, {"hold", "pause"}, true, false, 12800},
         // The click on the bar comes before libvlc has paused: it is a seek while paused.
         {S::kSeek, 2000, {"seek 2000"}, true, false, 2000},
         // libvlc played on a moment from the place before its pause landed.
         {S::kStandsAt, 2320, {}, true, false, 2000},
         {S::kPauses, 0, {}, true, false, 2000},
         {S::kPlay, 0, {"seek 2000", "release", "resume"}, true, true, 2000},
     }},
    {"APlayAskedWhileThePauseIsOnItsWayPlaysAndTheLatePauseIsNotHeard",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kPlay, 0, {"release", "resume"}, true, true, 0},
         // The page would take the pause for the user's and put its button on 播放.
         {S::kPauses, 0, {}, false, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
     }},
    {"APauseLibvlcDroppedWhileOpeningIsAskedAgainWhenItPlays",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kPlays, 0, {"pause"}, false, false, 0},
         {S::kPauses, 0, {}, true, false, 0},
     }},
    {"TheTimeRunsOnBetweenReportsNeverBackAndNotFarPastThePlayer",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         // libvlc starting: the time stands until it plays.
         {S::kAfter, 300, {}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kAfter, 100, {}, true, true, 100},
         // A report behind the running time is the player's lag.
         {S::kStandsAt, 60, {}, true, true, 100},
         {S::kAfter, 100, {}, true, true, 200},
         {S::kStandsAt, 450, {}, true, true, 450},
         // The player held up: the time waits for it.
         {S::kAfter, 1000, {}, true, true, 850},
         {S::kPause, 0, {"hold", "pause"}, true, false, 850},
         {S::kAfter, 1000, {}, true, false, 850},
         {S::kPlay, 0, {"release", "resume"}, true, true, 850},
         {S::kAfter, 40, {}, true, true, 890},
         // A seek while playing goes back.
         {S::kSeek, 100, {"seek 100"}, true, true, 100},
         {S::kAfter, 40, {}, true, true, 140},
     }},
    {"AnEndWhilePausedAtTheVeryEndKeepsThePlaceAndTheNextPlayStartsAgain",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kPauses, 0, {}, true, false, 0},
         {S::kSeek, 10000, {"seek 10000"}, true, false, 10000},
         // The page would take it for a play's end and open the video again at its start.
         {S::kEnds, 0, {}, false, false, 10000},
         {S::kSeek, 0, {"seek 0"}, true, false, 0},
         {S::kPlay, 0, {"release", "start", "seek 0"}, true, true, 0},
     }},
    {"APauseOnItsWayWhenThePlayEndsIsThatPlaysEnd",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPlay, 0, {"start"}, true, true, 0},
     }},
    {"APlaceChosenBeforeTheFirstPlayIsSoughtOnceItStarts",
     {
         {S::kSeek, 3000, {}, true, false, 3000},
         {S::kPlay, 0, {"start", "seek 3000"}, true, true, 3000},
     }},
    {"TheEndStartsOverAndRepeatedRequestsAskNothingMore",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlay, 0, {}, true, true, 0},
         {S::kSeek, 1000, {"seek 1000"}, true, true, 1000},
         {S::kEnds, 0, {}, true, false, 1000},
         {S::kPause, 0, {}, true, false, 1000},
         {S::kPlay, 0, {"start"}, true, true, 1000},
     }},
};

class PreviewTransportTest : public ::testing::TestWithParam<Case> {};

TEST_P(PreviewTransportTest, FollowsWhatTheUserAsked) {
  FakeEngine engine;
  PreviewTransport transport(engine);
  transport.Opened();
  int number = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    engine.calls.clear();
    bool heard = true;
    switch (step.kind) {
      case S::kPlay:
        transport.Play();
        break;
      case S::kPause:
        transport.Pause();
        break;
      case S::kSeek:
        transport.Seek(step.ms);
        break;
      case S::kPlays:
        heard = transport.Accept(PreviewTransport::Report::kPlaying);
        break;
      case S::kPauses:
        heard = transport.Accept(PreviewTransport::Report::kPaused);
        break;
      case S::kEnds:
        heard = transport.Accept(PreviewTransport::Report::kEnded);
        break;
      case S::kStandsAt:
        engine.time = step.ms;
        break;
      case S::kAfter:
        engine.now += step.ms;
        break;
    }
    EXPECT_EQ(engine.calls, step.calls);
    EXPECT_EQ(heard, step.heard);
    EXPECT_EQ(transport.Playing(), step.playing);
    EXPECT_EQ(transport.Time(), step.time);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, PreviewTransportTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
