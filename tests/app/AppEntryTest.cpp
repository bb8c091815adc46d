/*
 * Drives RunAppEntry with a set of fake steps that records the calls and returns answers chosen by
 * the test. Each test sets those answers, runs the entry with a command line and compares the exit
 * code and the joined step names. The order in these strings is the contract for start-up and
 * shutdown, so moving a step in RunAppEntry means changing them.
 */
#include "app/AppEntry.h"

#include <gtest/gtest.h>

#include "browser/CefMgr.h"

#include <string>
#include <vector>

namespace {

// What the engine's start gives the program's main process: the engine is up.
constexpr int kEngineUp = -1;

// Records the steps in their order; each answer is the test's.
class RecordingSteps : public IAppEntrySteps {
 public:
  bool otherInstance = false;
  int engine = kEngineUp;
  int installerChecksRunning = 0;  // how many checks find the installer still running
  bool initOk = true;
  bool setupFlag = false;
  std::vector<std::string> steps;
  int sleeps = 0;

  bool CheckSingleInstance() override { return Log("single", otherInstance); }
  void KillLeftoverInstances() override { steps.push_back("kill"); }
  void InstallCrashHandler(const std::wstring&) override { steps.push_back("crash"); }
  int InitBrowserEngine() override {
    steps.push_back("engine");
    return engine;
  }
  void DebugOutput(const std::string& text) override { steps.push_back("debug:" + text); }
  bool InstallerRunning() override {
    steps.push_back("installer?");
    // Counts down past zero: a start value of 1 answers true once and then false.
    return installerChecksRunning-- > 0;
  }
  void SleepMs(int ms) override {
    // Returns at once, so a hundred waits cost the test no time; the count is checked instead.
    EXPECT_EQ(ms, 100);
    ++sleeps;
  }
  void HttpGlobalInit() override { steps.push_back("http"); }
  void StartVlcInstance() override { steps.push_back("vlc"); }
  void UnregisterDownloadedFonts() override { steps.push_back("fonts"); }
  bool AppInit() override { return Log("init", initOk); }
  void AppRun() override { steps.push_back("run"); }
  void EndVlcInstance() override { steps.push_back("endvlc"); }
  void ShutdownBrowserEngine() override { steps.push_back("endengine"); }
  void HttpGlobalCleanup() override { steps.push_back("endhttp"); }
  bool RunSetupAtExit() override { return setupFlag; }
  void RunDownloadedInstaller() override { steps.push_back("setup"); }
  void DisableCrashHandler() override { steps.push_back("nocrash"); }
  void LogExitBanner() override { steps.push_back("banner"); }

  std::string Joined() const {
    std::string all;
    for (const std::string& s : steps) {
      // The number of installer checks varies with the case, so they are left out to keep the
      // expected strings fixed.
      if (s == "installer?") continue;
      all += (all.empty() ? "" : " ") + s;
    }
    return all;
  }

 private:
  bool Log(const char* name, bool answer) {
    steps.push_back(name);
    return answer;
  }
};

// The steps stand in for the real ones with the answers the real ones give.
TEST(AppEntry, TheMainProcessGetsTheEngineUp) {
  // Ties the fake's default answer to the real engine, so the other tests don't rest on a made-up
  // value.
  EXPECT_EQ(CefMgr::Instance().InitCef(L""), kEngineUp);
}

TEST(AppEntry, RunsEveryStepInOrder) {
  RecordingSteps s;
  s.setupFlag = true;
  EXPECT_EQ(RunAppEntry(L"/opt/Vuzad", s), 0);
  // The fonts step comes twice, before init and again after the run.
  EXPECT_EQ(s.Joined(),
            "single kill crash engine http vlc fonts init run fonts endvlc endengine endhttp "
            "setup nocrash banner");
}

TEST(AppEntry, AnEngineThatCannotStartIsToldAndTheProgramGoesOnWithoutIt) {
  RecordingSteps s;
  s.engine = kEngineInitFailed;
  EXPECT_EQ(RunAppEntry(L"/opt/Vuzad", s), 0);
  // The failure adds one debug step; the shutdown still includes the engine.
  EXPECT_EQ(s.Joined(),
            "single kill crash engine debug:Cef 初始化失败 http vlc fonts init run fonts endvlc "
            "endengine endhttp nocrash banner");
}

TEST(AppEntry, SecondStartHandsOverAndTouchesNothingElse) {
  RecordingSteps s;
  s.otherInstance = true;
  EXPECT_EQ(RunAppEntry(L"/opt/Vuzad", s), 0);
  EXPECT_EQ(s.Joined(), "single");
}

TEST(AppEntry, EngineSubProcessesSkipTheSingleInstanceAndEndWithTheEngine) {
  // The second line has --type inside another argument, and it still counts as an engine process.
  for (const wchar_t* line : {L"/opt/Vuzad --type=renderer", L"/opt/Vuzad --lang=x--type"}) {
    RecordingSteps s;
    s.engine = 3;
    EXPECT_EQ(RunAppEntry(line, s), 3);
    EXPECT_EQ(s.Joined(), "crash engine");
  }
}

TEST(AppEntry, AFailedStartStillShutsDownAndWritesTheBanner) {
  RecordingSteps s;
  s.initOk = false;
  EXPECT_EQ(RunAppEntry(L"/opt/Vuzad", s), kExitStartFailed);
  // After a failed init neither run nor endvlc is expected, but the engine and http are still shut
  // down.
  EXPECT_EQ(s.Joined(),
            "single kill crash engine http vlc fonts init fonts endengine endhttp nocrash banner");
}

TEST(AppEntry, InstallerIsAwaitedAtMostAHundredTimes) {
  const struct {
    int runningChecks;
    int exitCode;
    int sleeps;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {99, 0, 99}, {100, -1, 100}, {1000, -1, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.runningChecks);
    RecordingSteps s;
    s.installerChecksRunning = c.runningChecks;
    EXPECT_EQ(RunAppEntry(L"/opt/Vuzad", s), c.exitCode);
    EXPECT_EQ(s.sleeps, c.sleeps);
    if (c.exitCode == -1) {
      // Giving up ends right after the engine's start, with no shutdown steps and no banner.
      EXPECT_EQ(s.Joined(), "single kill crash engine");
    }
  }
}

TEST(AppEntry, NoInstallerStartsUnlessOneWasDownloaded) {
  RecordingSteps s;
  EXPECT_EQ(RunAppEntry(L"/opt/Vuzad", s), 0);
  EXPECT_EQ(s.Joined().find("setup"), std::string::npos);
}

}  // namespace
