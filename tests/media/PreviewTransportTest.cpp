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
  void Reload() override {
    calls.push_back("reload");
    time = -1;
  }
  bool Moved() const override { return time > 0; }
  bool SoundPending(int64_t /*fromMs*/) const override { return soundPending; }

  std::vector<std::string> calls;
  bool soundPending = false;
  int64_t time = 0;
  int64_t now = 0;
};

// One step: what the user does or what the player reports, with what must follow.
struct Step {
  enum Kind {
    kPlay,
    kPause,
    kSeek,
    kPlays,
    kPauses,
    kEnds,
    kStandsAt,
    kAfter,
    kPrime,
    // The sound output: a play's first sound still to be placed (a stream being made, a flush),
    // then placed, with the owner's next tick.
    kSoundDue,
    kSoundPlaced,
    // The owner: a media just opened made ready, the play ended at the owner's end.
    kCue,
    kEndHere,
  } kind;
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
  // The media's play, as opened: where it starts and ends (-1: at the media's end).
  int64_t start = 0;
  int64_t end = -1;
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
         // The page would take it for a play's end and go back to the start.
         {S::kEnds, 0, {}, false, false, 10000},
         // The ended player is not sought: the place goes with the next play.
         {S::kSeek, 2000, {}, true, false, 2000},
         {S::kPlay, 0, {"reload", "start", "seek 2000"}, true, true, 2000},
     }},
    {"APauseOnItsWayWhenThePlayEndsIsThatPlaysEnd",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 3900, {}, true, true, 3900},
         {S::kPause, 0, {"hold", "pause"}, true, false, 3900},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPauses, 0, {}, false, false, 0},
         {S::kPlay, 0, {"reload", "start"}, true, true, 0},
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
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPause, 0, {}, true, false, 0},
         {S::kPlay, 0, {"reload", "start"}, true, true, 0},
     }},
    // At its end a play stands paused at the start, whatever the player says after: its input's
    // stop, a late time, a late report of playing. Only the user's next play starts it, anew.
    {"APlayToItsEndStandsPausedAtTheStartUntilTheUserPlays",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 7960, {}, true, true, 7960},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kEnds, 0, {}, false, false, 0},
         {S::kStandsAt, 8000, {}, true, false, 0},
         // Whatever plays while the user has the preview stopped is paused.
         {S::kPlays, 0, {"pause"}, false, false, 0},
         {S::kPauses, 0, {}, false, false, 0},
         {S::kAfter, 10000, {}, true, false, 0},
         {S::kPlay, 0, {"reload", "start"}, true, true, 0},
         // The new player's reports are heard, and the time runs from the start.
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 500, {}, true, true, 500},
         {S::kEnds, 0, {}, true, false, 0},
     },
     0,
     8000},
    // After the end the player is made anew and started silent, paused as soon as it plays: the
    // next play resumes it at once. The owner hears nothing of it. (The ended player's own later
    // reports go with it.)
    {"AfterTheEndThePlayerIsMadeReadyAndTheNextPlayResumesIt",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 3960, {}, true, true, 3960},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPrime, 0, {"reload", "hold", "start"}, true, false, 0},
         {S::kPlays, 0, {"pause"}, false, false, 0},
         // It played on a moment before the pause landed: back to the start.
         {S::kStandsAt, 80, {}, true, false, 0},
         {S::kPauses, 0, {"seek 0"}, false, false, 0},
         {S::kAfter, 10000, {}, true, false, 0},
         {S::kPrime, 0, {}, true, false, 0},
         {S::kPlay, 0, {"release", "resume"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 500, {}, true, true, 500},
     }},
    // The player made ready after the end that paused before it played anything is not sought
    // to the start, where it stands (libvlc's sound decoder would start over there without the
    // block before), also when the next play comes before its pause is reported.
    {"APlayerMadeReadyThatHasNotMovedIsNotSoughtToTheStart",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPrime, 0, {"reload", "hold", "start"}, true, false, 0},
         {S::kPlays, 0, {"pause"}, false, false, 0},
         {S::kPauses, 0, {}, false, false, 0},
         {S::kPlay, 0, {"release", "resume"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPrime, 0, {"reload", "hold", "start"}, true, false, 0},
         {S::kPlays, 0, {"pause"}, false, false, 0},
         {S::kPlay, 0, {"release", "resume"}, true, true, 0},
     }},
    // A place chosen while the player made ready after the end has not paused yet is sought
    // again at the play, as for any pause on its way.
    {"APlaceChosenWhileTheEndIsMadeReadyIsWhereTheNextPlayStarts",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPrime, 0, {"reload", "hold", "start"}, true, false, 0},
         {S::kSeek, 2000, {"seek 2000"}, true, false, 2000},
         {S::kPlays, 0, {"pause"}, false, false, 2000},
         {S::kPauses, 0, {}, true, false, 2000},
         {S::kPlay, 0, {"seek 2000", "release", "resume"}, true, true, 2000},
     }},
    // Played before the pause of the player made ready has landed, the play starts at the start,
    // not where that player got to.
    {"APlayWhileTheEndIsMadeReadyStartsAtTheStart",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPrime, 0, {"reload", "hold", "start"}, true, false, 0},
         {S::kPlays, 0, {"pause"}, false, false, 0},
         {S::kStandsAt, 300, {}, true, false, 0},
         {S::kPlay, 0, {"seek 0", "release", "resume"}, true, true, 0},
         {S::kPauses, 0, {}, false, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
     }},
    // A player made ready after an end whose pause never landed plays on unheard to its end: it
    // is not made ready once more (that would go round for good); the next play makes it anew.
    {"APlayerMadeReadyThatEndsIsMadeAnewAtTheNextPlay",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPrime, 0, {"reload", "hold", "start"}, true, false, 0},
         {S::kPlays, 0, {"pause"}, false, false, 0},
         {S::kEnds, 0, {}, false, false, 0},
         {S::kPrime, 0, {}, true, false, 0},
         {S::kPlay, 0, {"reload", "start"}, true, true, 0},
     }},
    // The running time reaches the end ahead of the player's last report: the play is not over
    // until the player has shown and sounded its end.
    {"TheTimeWaitsAtTheEndForThePlayersEnd",
     {
         {S::kPlay, 0, {"start"}, true, true, 2000},
         {S::kPlays, 0, {}, true, true, 2000},
         {S::kStandsAt, 3800, {}, true, true, 3800},
         {S::kAfter, 350, {}, true, true, 4000},
         {S::kAfter, 1000, {}, true, true, 4000},
         {S::kEnds, 0, {}, true, false, 2000},
         // libvlc starts the media at its start by itself: no seek.
         {S::kPlay, 0, {"reload", "start"}, true, true, 2000},
     },
     2000,
     4000},
    // A file the player cannot play ends before it ever plays: the button goes back to play.
    {"AnEndBeforeThePlayerPlayedEndsThePlay",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kPlay, 0, {"reload", "start"}, true, true, 0},
     }},
    // After the end, a place chosen on the bar is where the next play starts and what the time
    // says; the pause asked meanwhile asks nothing of the ended player.
    {"APlaceChosenAfterTheEndIsWhereTheNextPlayStarts",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kSeek, 3000, {}, true, false, 3000},
         {S::kPause, 0, {}, true, false, 3000},
         {S::kPlay, 0, {"reload", "start", "seek 3000"}, true, true, 3000},
         {S::kPlays, 0, {}, true, true, 3000},
     }},
    // The sound server takes its time to make the stream (a second on a busy machine): the play
    // head stands at the place until the play's first sound is placed, so that it never runs
    // ahead of what is heard, and runs from there.
    {"TheTimeStandsUntilThePlaysFirstSoundIsPlaced",
     {
         {S::kSoundDue, 0, {}, true, false, 0},
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kAfter, 300, {}, true, true, 0},
         {S::kSoundPlaced, 0, {}, true, true, 0},
         {S::kAfter, 40, {}, true, true, 40},
         // A pause and a play from it whose sound runs on from what the server held: at once.
         {S::kPause, 0, {"hold", "pause"}, true, false, 40},
         {S::kPauses, 0, {}, true, false, 40},
         {S::kPlay, 0, {"release", "resume"}, true, true, 40},
         {S::kAfter, 40, {}, true, true, 80},
     }},
    // A seek while paused makes the sound start over: the play from there waits for it too, and
    // a pause asked meanwhile is a pause at the place.
    {"APlayFromAPlaceWaitsForItsSoundAndMayBePausedMeanwhile",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kPauses, 0, {}, true, false, 0},
         {S::kSeek, 2000, {"seek 2000"}, true, false, 2000},
         {S::kSoundDue, 0, {}, true, false, 2000},
         {S::kPlay, 0, {"release", "resume"}, true, true, 2000},
         {S::kAfter, 200, {}, true, true, 2000},
         {S::kPause, 0, {"hold", "pause"}, true, false, 2000},
         {S::kAfter, 200, {}, true, false, 2000},
         {S::kPlay, 0, {"release", "resume"}, true, true, 2000},
         {S::kSoundPlaced, 0, {}, true, true, 2000},
         {S::kAfter, 40, {}, true, true, 2040},
     }},
    // A sound that never comes (its decoder failed, the server hangs) holds the time up three
    // seconds at most.
    {"ASoundThatNeverComesHoldsTheTimeUpThreeSecondsAtMost",
     {
         {S::kSoundDue, 0, {}, true, false, 0},
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kAfter, 2900, {}, true, true, 0},
         {S::kAfter, 200, {}, true, true, 0},
         {S::kAfter, 100, {}, true, true, 100},
     }},
    // Each state's late reports: a player made ready that is sought while its pause is on its
    // way goes back to the place at the play, a pause reported again changes nothing, and a
    // report of playing while paused asks the pause again.
    {"LateReportsInEachPausedStateKeepWhatTheUserSees",
     {
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kPause, 0, {"hold", "pause"}, true, false, 0},
         {S::kSeek, 1000, {"seek 1000"}, true, false, 1000},
         {S::kPauses, 0, {}, true, false, 1000},
         {S::kPlays, 0, {"pause"}, false, false, 1000},
         {S::kPauses, 0, {}, true, false, 1000},
         {S::kPauses, 0, {}, true, false, 1000},
         {S::kPlay, 0, {"seek 1000", "release", "resume"}, true, true, 1000},
         {S::kPauses, 0, {}, false, true, 1000},
         {S::kEnds, 0, {}, true, false, 0},
         {S::kSeek, 500, {}, true, false, 500},
         // Sought after the end, the player is not made ready: the next play makes it anew.
         {S::kPrime, 0, {}, true, false, 500},
         {S::kPlay, 0, {"reload", "start", "seek 500"}, true, true, 500},
     }},
    // Opened, the media is started silent and paused as soon as it plays: its first picture
    // shows, and the first play resumes it. The owner hears nothing of it.
    {"AnOpenedMediaIsMadeReadyAndTheFirstPlayResumesIt",
     {
         {S::kCue, 0, {"hold", "start"}, true, false, 1000},
         {S::kCue, 0, {}, true, false, 1000},
         {S::kPlays, 0, {"pause"}, false, false, 1000},
         {S::kStandsAt, 1080, {}, true, false, 1000},
         {S::kPauses, 0, {"seek 1000"}, false, false, 1000},
         {S::kPlay, 0, {"release", "resume"}, true, true, 1000},
         {S::kPlays, 0, {}, true, true, 1000},
     },
     1000},
    // The owner's end (its range narrowed since the media opened): silent at once and back at the
    // start, like the player's own; the player's pause that follows is heard, and the next play
    // starts at the start. Not playing, there is nothing to end.
    {"TheOwnersEndStandsAtTheStartLikeThePlayersOwn",
     {
         {S::kEndHere, 0, {}, false, false, 0},
         {S::kPlay, 0, {"start"}, true, true, 0},
         {S::kPlays, 0, {}, true, true, 0},
         {S::kStandsAt, 3000, {}, true, true, 3000},
         {S::kEndHere, 0, {"hold", "pause", "seek 0"}, true, false, 0},
         {S::kStandsAt, 3040, {}, true, false, 0},
         {S::kPauses, 0, {}, true, false, 0},
         {S::kPlay, 0, {"seek 0", "release", "resume"}, true, true, 0},
     }},
};

class PreviewTransportTest : public ::testing::TestWithParam<Case> {};

TEST_P(PreviewTransportTest, FollowsWhatTheUserAsked) {
  FakeEngine engine;
  PreviewTransport transport(engine);
  transport.Opened(GetParam().start, GetParam().end);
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
      // The player's report of its time, and the owner's tick, move the running time on.
      case S::kStandsAt:
        engine.time = step.ms;
        transport.Tick();
        break;
      case S::kAfter:
        engine.now += step.ms;
        transport.Tick();
        break;
      case S::kPrime:
        transport.Prime();
        break;
      case S::kSoundDue:
        engine.soundPending = true;
        break;
      case S::kSoundPlaced:
        engine.soundPending = false;
        transport.Tick();
        break;
      case S::kCue:
        transport.Cue();
        break;
      case S::kEndHere:
        heard = transport.EndHere();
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
