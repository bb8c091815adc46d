/*
 * Drives the playback interface with real files made by ffmpeg. Each test opens a path to a media
 * object, has it create a playback object, then sets positions, rate or volume and reads them
 * back. No test gets an event for the end of playback: those that wait for it poll GetPositions
 * until the current position equals the stop position. The fixture runs the library's global init
 * before each test and skips the test when the media could not be made. A few tests choose the
 * audio output through environment variables, which they set before opening the file.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mediafile/IJdMedia.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace {

using MediaPtr = std::unique_ptr<IJdMedia, JdMediaRelease>;
using PlaybackPtr = std::unique_ptr<IJdMediaPlayback, JdMediaRelease>;

std::wstring Wide(const std::string& path) { return platform::Utf8ToWideString(path); }

// The result starts at 1, a code no test expects, so a path that did not open cannot pass for
// CreatePlayback's 0, -1 or -3.
struct Opened {
  int result = 1;
  PlaybackPtr playback;
};

Opened OpenPlayback(const std::string& path) {
  Opened opened;
  MediaPtr media(jd_open_media_file(Wide(path).c_str()));
  if (!media) return opened;
  IJdMediaPlayback* raw = nullptr;
  opened.result = media->CreatePlayback(&raw);
  // On failure raw is still null, as CreatePlayback leaves the pointer alone then, and the result
  // tells why. The media object is released on return while the playback object lives on in the
  // caller's hands.
  opened.playback.reset(raw);
  return opened;
}

// The library only answers questions; like the preview player's timer, ask again until the
// position reaches the stop position, within a bound.
bool ReachesStop(IJdMediaPlayback* playback, int32_t* current, int32_t* stop) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    // Equality is enough, with no test for being past the stop, because the library reports a
    // position limited to the stop position. On a timeout the two numbers keep what the last call
    // wrote, for the caller's own checks.
    if (playback->GetPositions(current, stop) == 0 && *current == *stop) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class QvMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test has to check the folder
    // itself.
    if (testmedia::Media().folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
    jd_media_global_init(Wide(testmedia::Media().folder).c_str());
  }
  // Bound while the fixture is constructed, ahead of SetUp, so this is where the first test waits
  // for ffmpeg. It refers to a static that outlives every fixture.
  const testmedia::MediaSet& media = testmedia::Media();
};

TEST_F(QvMediaTest, OpenGivesNullForNothingOnDisk) {
  EXPECT_EQ(jd_open_media_file(nullptr), nullptr);
  EXPECT_EQ(jd_open_media_file(Wide(media.folder + "absent.mp3").c_str()), nullptr);
  EXPECT_EQ(jd_open_media_file(L""), nullptr);
}

// -1 means that nothing in the file could be read as media, -3 that it is media but has no sound
// to play. A folder, unlike a missing path, does open and only fails at CreatePlayback.
TEST_F(QvMediaTest, FilesWithoutPlayableAudioFailWithTheirCode) {
  const struct {
    const char* name;
    std::string path;
    int result;
  } cases[] = {
      {"folder", media.folder, -1},
      {"zero-length file", testmedia::WriteFile("empty.mp3", ""), -1},
      {"text named as audio", testmedia::WriteFile("text.mp3", "this is not audio\n"), -1},
      {"random bytes", testmedia::WriteFile("noise.wav", std::string(4096, '\x5a')), -1},
      {"video without audio", media.videoOnly, -3},
      {"picture", media.still, -3},
  };
  for (const auto& c : cases) {
    // This local hides the fixture's media from here on; the table above was built from the
    // fixture's.
    MediaPtr media(jd_open_media_file(Wide(c.path).c_str()));
    ASSERT_NE(media, nullptr) << c.name;
    // A marker address that is only compared, never followed: it shows that a failed call does not
    // write to the pointer, not even null.
    IJdMediaPlayback* untouched = reinterpret_cast<IJdMediaPlayback*>(0x1);
    EXPECT_EQ(media->CreatePlayback(&untouched), c.result) << c.name;
    EXPECT_EQ(untouched, reinterpret_cast<IJdMediaPlayback*>(0x1)) << c.name;
  }
}

TEST_F(QvMediaTest, OutputThatCannotOpenMeansNoAudio) {
  // The sink fails on its way from null to ready, that is when it is opened, and the call reports
  // -3. Failing one step later, from ready to paused, is the case the next test covers, and there
  // playback must still work.
  testing_support::ScopedEnv sink("QVMEDIA_AUDIO_SINK", "fakesink state-error=null-to-ready");
  EXPECT_EQ(OpenPlayback(media.wav).result, -3);
}

// No sound device and no sound server, or an output that opens but will not play: whatever
// stands in must keep time, or the preview runs to its end at once.
TEST_F(QvMediaTest, WithoutAWorkingSoundOutputTheFilePlaysInRealTime) {
  testing_support::TempFolder config;
  // ALSA reads this empty file in place of its own configuration, so it knows of no device.
  config.Write("asound.conf", "");
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> environment;
  } cases[] = {
      {"no device and no sound server",
       {{"QVMEDIA_AUDIO_SINK", ""},
        {"PULSE_SERVER", "unix:" + config.str() + "/no-server"},
        {"ALSA_CONFIG_PATH", config.str() + "/asound.conf"},
        {"JACK_NO_START_SERVER", "1"}}},
      {"an output that refuses the file",
       {{"QVMEDIA_AUDIO_SINK", "fakesink state-error=ready-to-paused"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the playback object, so it is destroyed after it: the variables are in place
    // for the playback's whole life.
    std::vector<std::unique_ptr<testing_support::ScopedEnv>> environment;
    for (const auto& [name, value] : c.environment) {
      environment.push_back(std::make_unique<testing_support::ScopedEnv>(name, value));
    }
    Opened opened = OpenPlayback(media.longMp3);
    ASSERT_EQ(opened.result, 0);
    IJdMediaPlayback* playback = opened.playback.get();
    ASSERT_EQ(playback->Play(), 0);
    // The end may only come after the position has been seen in both halves of the file: a
    // sink that keeps no time passes both in a few milliseconds.
    bool firstHalf = false;
    bool secondHalf = false;
    int32_t current = 0, stop = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (playback->GetPositions(&current, &stop) == 0) {
        // Leaves before the halves are marked, so that the stop position itself does not count as
        // having seen the second half.
        if (current == stop) break;
        // With a stop of 2000, positions 1 to 1000 mark the first half and 1001 to 1999 the
        // second. Position 0 is left out because it is also what is reported before anything has
        // played.
        firstHalf = firstHalf || (current > 0 && current <= stop / 2);
        secondHalf = secondHalf || current > stop / 2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(current, stop);
    // Both numbers start at 0 and would also be equal if no call had ever succeeded; this rules
    // that out, and shows that the two-second file was the one measured.
    EXPECT_GT(stop, 1500);
    EXPECT_TRUE(firstHalf);
    EXPECT_TRUE(secondHalf);
  }
}

TEST_F(QvMediaTest, StopPositionAfterOpenIsTheDuration) {
  // Encoders pad compressed audio, so only the PCM file is exact.
  const struct {
    const char* name;
    std::string path;
    int32_t duration;
    int32_t tolerance;
  } cases[] = {
      {"wav", media.wav, 1000, 0},
      {"mp3", media.mp3, 1000, 80},
      {"m4a", media.m4a, 1000, 80},
      {"video with audio", media.videoWithAudio, 1000, 80},
  };
  for (const auto& c : cases) {
    Opened opened = OpenPlayback(c.path);
    ASSERT_EQ(opened.result, 0) << c.name;
    // Starts at -1 so that a current position of 0 can only come from the call.
    int32_t current = -1, stop = -1;
    ASSERT_EQ(opened.playback->GetPositions(&current, &stop), 0) << c.name;
    EXPECT_EQ(current, 0) << c.name;
    EXPECT_NEAR(stop, c.duration, c.tolerance) << c.name;
  }
}

TEST_F(QvMediaTest, PathOutsideAsciiOpens) {
  const std::string path = media.folder + "\xE4\xB8\xAD\xE6\x96\x87 tone.wav";
  // The media folder lasts as long as the program, so a repeated run of the test finds its earlier
  // copy there; without overwriting, the copy would throw.
  std::filesystem::copy_file(media.wav, path, std::filesystem::copy_options::overwrite_existing);
  Opened opened = OpenPlayback(path);
  EXPECT_EQ(opened.result, 0);
}

TEST_F(QvMediaTest, PlayingToTheEndReportsThePositionAtTheStop) {
  Opened opened = OpenPlayback(media.wav);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  // Leaves 200 ms of the one-second tone to play, which keeps the test short.
  ASSERT_EQ(playback->Seek(800), 0);
  ASSERT_EQ(playback->Play(), 0);
  int32_t current = 0, stop = 0;
  ASSERT_TRUE(ReachesStop(playback, &current, &stop));
  EXPECT_EQ(stop, 1000);

  // Seeking back after the end plays again.
  ASSERT_EQ(playback->Seek(900), 0);
  playback->GetPositions(&current, &stop);
  // Nothing calls Play a second time: the seek alone must take the player out of its ended state
  // and let it run the last 100 ms.
  EXPECT_LT(current, stop);
  EXPECT_TRUE(ReachesStop(playback, &current, &stop));
}

TEST_F(QvMediaTest, PauseAndStopHoldThePositionAndPlayResumes) {
  Opened opened = OpenPlayback(media.longMp3);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  ASSERT_EQ(playback->Play(), 0);
  int32_t current = 0, stop = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A failed query counts as not there yet. The loop also ends at the deadline, which the
  // assertion after it tells apart from having reached 200 ms.
  while ((playback->GetPositions(&current, &stop) != 0 || current < 200) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(current, 200);

  // Both calls must hold the position, so Stop does not rewind to the start. Play follows each of
  // them, and the last one has to carry on to the end of the file.
  for (auto hold : {&IJdMediaPlayback::Pause, &IJdMediaPlayback::Stop}) {
    // The inner parentheses are needed: a function call binds tighter than the ->* operator.
    ASSERT_EQ((playback->*hold)(), 0);
    int32_t held = 0;
    ASSERT_EQ(playback->GetPositions(&held, &stop), 0);
    // At the stop position the number would stand still anyway, and the comparison below would
    // prove nothing.
    ASSERT_LT(held, stop);
    // Nothing to wait for here: the position must simply not move while held.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(playback->GetPositions(&current, &stop), 0);
    EXPECT_EQ(current, held);
    ASSERT_EQ(playback->Play(), 0);
  }
  EXPECT_TRUE(ReachesStop(playback, &current, &stop));
}

TEST_F(QvMediaTest, StopPositionEndsPlaybackEarly) {
  Opened opened = OpenPlayback(media.mp3);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  ASSERT_EQ(playback->SetStopPosition(300), 0);
  ASSERT_EQ(playback->Play(), 0);
  int32_t current = 0, stop = 0;
  ASSERT_TRUE(ReachesStop(playback, &current, &stop));
  // The stop read back is the one that was set, not the file's 1000 ms duration.
  EXPECT_EQ(stop, 300);
}

TEST_F(QvMediaTest, StopBeforeTheCurrentPositionEndsAtOnce) {
  Opened opened = OpenPlayback(media.wav);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  ASSERT_EQ(playback->Seek(700), 0);
  ASSERT_EQ(playback->SetStopPosition(200), 0);
  int32_t current = 0, stop = 0;
  ASSERT_EQ(playback->GetPositions(&current, &stop), 0);
  EXPECT_EQ(stop, 200);
  // Playback was never started: the position of 700 is already reported as 200 once the stop lies
  // before it.
  EXPECT_EQ(current, 200);
}

TEST_F(QvMediaTest, PlayRangeSetsBothPositions) {
  Opened opened = OpenPlayback(media.wav);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  ASSERT_EQ(playback->SetPlayRange(400, 600), 0);
  int32_t current = 0, stop = 0;
  ASSERT_EQ(playback->GetPositions(&current, &stop), 0);
  EXPECT_EQ(current, 400);
  EXPECT_EQ(stop, 600);
  ASSERT_EQ(playback->Play(), 0);
  // Plays only the 200 ms between the two positions; the end is reported at 600 although the file
  // goes on to 1000.
  EXPECT_TRUE(ReachesStop(playback, &current, &stop));
  EXPECT_EQ(stop, 600);
}

TEST_F(QvMediaTest, PositionsOutsideTheMediaAreRefusedOrClamped) {
  Opened opened = OpenPlayback(media.wav);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  // Moves off 0 first, so that a refused call that changed the position would show in the check
  // below.
  ASSERT_EQ(playback->Seek(500), 0);
  // One millisecond past the duration of 1000 is already refused; a seek is not clamped, whereas a
  // stop position beyond the end is.
  EXPECT_EQ(playback->Seek(1001), -1);
  EXPECT_EQ(playback->Seek(600000), -1);
  EXPECT_EQ(playback->Seek(-1), -1);
  EXPECT_EQ(playback->SetPlayRange(600, 500), -1);
  EXPECT_EQ(playback->SetPlayRange(-1, 500), -1);
  // The start lies past the end of the file, so the whole range is refused and not cut to fit.
  EXPECT_EQ(playback->SetPlayRange(2000, 3000), -1);
  EXPECT_EQ(playback->SetStopPosition(-1), -1);
  int32_t current = 0, stop = 0;
  ASSERT_EQ(playback->GetPositions(&current, &stop), 0);
  // Seven refused calls later, both positions are as they were before the first.
  EXPECT_EQ(current, 500);
  EXPECT_EQ(stop, 1000);

  // A stop beyond the end is the end.
  ASSERT_EQ(playback->SetStopPosition(5000), 0);
  ASSERT_EQ(playback->GetPositions(&current, &stop), 0);
  EXPECT_EQ(stop, 1000);
}

TEST_F(QvMediaTest, RateMustBePositiveAndFinite) {
  Opened opened = OpenPlayback(media.wav);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  EXPECT_EQ(playback->GetRate(), 1.0);
  // INFINITY is a float, and the cast gives the list a single element type. NaN needs its own
  // place here because it fails every comparison, including one such as rate <= 0.
  for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    EXPECT_EQ(playback->SetRate(bad), -1) << bad;
    // The refused value must not replace the rate in force. Comparing doubles exactly is fine,
    // since 1.0 and 4.0 have exact representations.
    EXPECT_EQ(playback->GetRate(), 1.0) << bad;
  }
  ASSERT_EQ(playback->SetRate(4.0), 0);
  EXPECT_EQ(playback->GetRate(), 4.0);
  // A quadruple rate still ends at the stop position.
  ASSERT_EQ(playback->Seek(600), 0);
  ASSERT_EQ(playback->Play(), 0);
  int32_t current = 0, stop = 0;
  EXPECT_TRUE(ReachesStop(playback, &current, &stop));
}

TEST_F(QvMediaTest, VolumeKeepsTheLevelScale) {
  Opened opened = OpenPlayback(media.wav);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  EXPECT_EQ(playback->GetVolume(), 100);
  const struct {
    int set;
    int get;
  } cases[] = {{50, 50}, {25, 25}, {1, 1}, {0, 0}, {-5, 0}, {150, 100}, {100, 100}};
  for (const auto& c : cases) {
    // Out-of-range volumes are accepted with 0 and limited, unlike positions, where a value out of
    // range gives -1: -5 reads back as 0 and 150 as 100.
    EXPECT_EQ(playback->SetVolume(c.set), 0) << c.set;
    EXPECT_EQ(playback->GetVolume(), c.get) << c.set;
  }
  EXPECT_EQ(playback->Reserved(0xFFFFFFFFu), 0);
}

TEST_F(QvMediaTest, TruncatedMp3EndsCleanly) {
  // The header still announces two seconds; the data stops after about one.
  const std::string bytes = testing_support::ReadBytes(media.longMp3);
  // Cutting the bytes in half keeps the start of the file, with its header, and drops the later
  // frames.
  const std::string path = testmedia::WriteFile("truncated.mp3", bytes.substr(0, bytes.size() / 2));
  Opened opened = OpenPlayback(path);
  ASSERT_EQ(opened.result, 0);
  IJdMediaPlayback* playback = opened.playback.get();
  int32_t current = 0, stop = 0;
  ASSERT_EQ(playback->GetPositions(&current, &stop), 0);
  // Keeps the seek below well above 0; a failed assertion here says more than a refused seek.
  ASSERT_GT(stop, 500);
  // Measured from whatever duration was reported. If that is 2000, the seek goes to 1700, past the
  // data that is left, and the position must still come to the stop instead of hanging.
  ASSERT_EQ(playback->Seek(stop - 300), 0);
  ASSERT_EQ(playback->Play(), 0);
  EXPECT_TRUE(ReachesStop(playback, &current, &stop));
}

TEST_F(QvMediaTest, ObjectsLiveIndependentlyAndReleaseWhilePlaying) {
  MediaPtr first(jd_open_media_file(Wide(media.mp3).c_str()));
  MediaPtr second(jd_open_media_file(Wide(media.m4a).c_str()));
  ASSERT_TRUE(first && second);
  IJdMediaPlayback* a = nullptr;
  IJdMediaPlayback* b = nullptr;
  ASSERT_EQ(first->CreatePlayback(&a), 0);
  first.reset();  // the playback object does not need its media object
  ASSERT_EQ(second->CreatePlayback(&b), 0);
  // From here on the raw pointers belong to these two, which release them when the test ends.
  PlaybackPtr playA(a), playB(b);
  EXPECT_EQ(playA->Play(), 0);
  EXPECT_EQ(playB->Play(), 0);
  EXPECT_EQ(playA->Pause(), 0);
  // Stopping a player that is already paused succeeds as well.
  EXPECT_EQ(playA->Stop(), 0);
  playB.reset();  // released while playing
  int32_t current = 0, stop = 0;
  // The first player still answers after the second was released in the middle of playing, so they
  // share nothing that the release took down.
  EXPECT_EQ(playA->GetPositions(&current, &stop), 0);
}

TEST_F(QvMediaTest, GlobalInitToleratesOddFilterFolders) {
  namespace fs = std::filesystem;
  const std::string base = media.folder + "plugin/";
  // A folder whose name looks like a module's; the two files written next are a module that is
  // none and a plain text. Init has to return 0 despite them, as it does for a folder that does
  // not exist and for null.
  fs::create_directories(base + "LAVFilters/folder.so");
  testmedia::WriteFile("plugin/LAVFilters/junk.so", "not a module");
  testmedia::WriteFile("plugin/LAVFilters/readme.txt", "text");
  EXPECT_EQ(jd_media_global_init(Wide(base).c_str()), 0);
  EXPECT_EQ(jd_media_global_init(Wide(media.folder + "nowhere/").c_str()), 0);
  EXPECT_EQ(jd_media_global_init(nullptr), 0);
  // Playback still works afterwards.
  EXPECT_EQ(OpenPlayback(media.wav).result, 0);
}

// The plug-in folder is a download: a module in it must never be loaded into the process, not
// even as a decoder, since loading alone runs its code.
TEST_F(QvMediaTest, NothingInTheDownloadedFilterFolderIsLoaded) {
  namespace fs = std::filesystem;
  testing_support::TempFolder plugin;
  fs::create_directories(plugin.path() / "LAVFilters");
  for (const char* name : {"LAVAudio.so", "LAVSplitter.so", "LAVAudio.ax"}) {
    // QV_LOAD_MARKER_MODULE is the path of the marker module, set by the build. Copies of it take
    // names a loader of filters might look for, with both endings.
    fs::copy_file(QV_LOAD_MARKER_MODULE, plugin.path() / "LAVFilters" / name);
  }
  const fs::path marker = plugin.path() / "loaded";
  // Has to be set before init: the module's constructor reads it at the moment of loading and does
  // nothing without it.
  testing_support::ScopedEnv env("QV_LOAD_MARKER", marker.c_str());

  EXPECT_EQ(jd_media_global_init((plugin.wstr() + L"/").c_str()), 0);
  EXPECT_FALSE(fs::exists(marker)) << "a module of the downloaded folder ran";
  // Playback is tried before the marker is looked at for the last time by hand, so that opening a
  // file is exercised with the folder registered.
  EXPECT_EQ(OpenPlayback(media.wav).result, 0);

  // The module does leave its trace when something loads it.
  void* loaded = dlopen((plugin.path() / "LAVFilters" / "LAVAudio.so").c_str(), RTLD_NOW);
  // This check has to come last, as it creates the marker itself. Without it, a module that could
  // not load at all would pass the test above.
  ASSERT_NE(loaded, nullptr) << dlerror();
  EXPECT_TRUE(fs::exists(marker));
  dlclose(loaded);
}

}  // namespace
