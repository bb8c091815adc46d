/*
 * Plays generated media through the real library while a Qt event loop runs, and checks how that
 * library is bound, refused and released. A playback test registers a LoopReceiver with a player,
 * opens a file, starts it and then runs the loop; the receiver records the callbacks, and its stop
 * callback ends the loop. The binding is shared by the whole process, so tests about binding
 * unbind first, and the fixture's SetUp binds again for the next test. The deferred tests use no
 * fixture, because that SetUp would bind the library before they begin.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <vlc/vlc.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "media/MediaInfoReader.h"
#include "media/MediaLibraryBinding.h"
#include "media/MediaLibraryStart.h"
#include "media/QvMediaPlayer.h"
#include "media/SystemVolume.h"
#include "mediafile/TestMedia.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace {

std::wstring Wide(const std::string& path) { return platform::Utf8ToWideString(path); }

// Runs the UI loop until the receiver hears OnStop, within a bound.
class LoopReceiver : public IAudioPlaybackCallback {
 public:
  int OnStart(const std::string&, const std::string&, void*) override {
    events.push_back("start");
    return -1;
  }
  int OnProgress(int positionMs, const std::string&, const std::string&, void*) override {
    // A run of progress callbacks becomes one entry, so the expected event list does not depend on
    // how many ticks fell into the playback. The positions themselves are all kept.
    if (events.empty() || events.back() != "progress") events.push_back("progress");
    positions.push_back(positionMs);
    return -1;
  }
  int OnEnd(const std::string&, const std::string&, void*) override {
    events.push_back("end");
    // Destroys the player while it is still inside this callback. The stop that follows must reach
    // the receiver all the same, or the loop would run until the guard fires.
    if (destroyOnEnd) destroyOnEnd->reset();
    return -1;
  }
  int OnStop(const std::string& path, const std::string&, void*) override {
    events.push_back("stop " + path);
    // quit() acts only on a running loop. A stop reported before RunUntilStopped() enters exec()
    // would be lost, and the wait would end as a timeout.
    loop.quit();
    return -1;
  }
  bool RunUntilStopped() {
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    // The lambda refers to locals of this function. That holds because guard, the sender, is
    // destroyed on return and takes the connection with it.
    QObject::connect(&guard, &QTimer::timeout, [&] {
      timedOut = true;
      loop.quit();
    });
    guard.start(15000);
    loop.exec();
    return !timedOut;
  }

  std::vector<std::string> events;
  std::vector<int> positions;
  // Not owned: points at the test's own player pointer, so the test can see it become null. Null
  // leaves the player alone.
  std::unique_ptr<QvMediaPlayer>* destroyOnEnd = nullptr;
  QEventLoop loop;
};

class PlayerIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests below may
    // rely on the media and on a bound library.
    if (testmedia::Media().folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
    ASSERT_TRUE(GlobalInitMediaPlayer(Wide(QVMEDIA_LIBRARY_DIR), Wide(media.folder)));
  }
  const testmedia::MediaSet& media = testmedia::Media();
};

TEST_F(PlayerIntegrationTest, PreviewPlaysToItsEndAndStops) {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  LoopReceiver receiver;
  // Instance() is shared between tests. Stop comes before SetCallback because stopping forgets the
  // receiver, which would drop the new one.
  player.Stop();
  player.SetCallback(&receiver, "tone", "tag");
  ASSERT_TRUE(player.Open(Wide(media.wav)));
  EXPECT_EQ(player._duration, 1000);
  // Half the file is enough to see progress, the end check and the stop.
  ASSERT_EQ(player._playback->Seek(500), 0);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(receiver.RunUntilStopped());
  EXPECT_EQ(receiver.events, std::vector<std::string>({"start", "progress", "end", "stop tone"}));
  // Playback starts at 500 because of the seek. A position that has reached the stop at 1000 leads
  // to the end check and is not reported as progress, hence the strict upper bound.
  for (int position : receiver.positions) {
    EXPECT_GE(position, 500);
    EXPECT_LT(position, 1000);
  }
  // OnEnd answered -1, which lets the player stop itself and release the media. The stop also
  // drops its pointer to the local receiver, which the shared player outlives.
  EXPECT_EQ(player._media, nullptr);
}

TEST_F(PlayerIntegrationTest, PreviewWithALongPausePlaysToItsEnd) {
  // Speech, a 2-s pause, speech again: 2.8 s. The local service's files carry their length in
  // a header; files from elsewhere may not, and then the library can tell no positions for the
  // first moments of playback.
  const std::string sound =
      "aevalsrc=if(between(t\\,0.3\\,2.3)\\,0\\,0.5*sin(2*PI*440*t)):d=2.8:s=16000";
  // The first case has a constant bit rate and ffmpeg's usual header; the second has a variable
  // rate, and -write_xing 0 leaves out the header that would carry the length.
  const struct {
    const char* name;
    std::vector<std::string> encoding;
  } cases[] = {
      {"length in the header", {"-c:a", "libmp3lame", "-b:a", "32k"}},
      {"no length in the header", {"-c:a", "libmp3lame", "-q:a", "2", "-write_xing", "0"}},
  };
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  for (const auto& c : cases) {
    const std::string path = media.folder + "pause " + c.name + ".mp3";
    std::vector<std::string> args = {"-y", "-f", "lavfi", "-i", sound, "-ac", "1"};
    // ffmpeg applies options to the file named after them, so the encoding must come after the
    // input and before the output path.
    args.insert(args.end(), c.encoding.begin(), c.encoding.end());
    args.insert(args.end(), {"-f", "mp3", path});
    ASSERT_TRUE(testmedia::RunFfmpeg(args)) << c.name;

    LoopReceiver receiver;
    player.Stop();
    player.SetCallback(&receiver, "paused", "tag");
    ASSERT_TRUE(player.Open(Wide(path))) << c.name;
    ASSERT_TRUE(player.Play()) << c.name;
    ASSERT_TRUE(receiver.RunUntilStopped()) << c.name;
    EXPECT_EQ(receiver.events,
              std::vector<std::string>({"start", "progress", "end", "stop paused"}))
        << c.name;
    // Progress went on through the pause and into the speech after it.
    ASSERT_FALSE(receiver.positions.empty()) << c.name;
    // The pause lasts from 300 to 2300 ms. A last position above 2300 therefore lies in the final
    // half second of sound, so silence was not taken for the end.
    EXPECT_GT(receiver.positions.back(), 2300) << c.name;
  }
}

TEST_F(PlayerIntegrationTest, FilesWithoutAudioDoNotOpen) {
  QvMediaPlayer player;
  for (const std::string& path :
       {media.videoOnly, media.still, testmedia::WriteFile("empty.wav", ""), media.folder}) {
    EXPECT_FALSE(player.Open(Wide(path))) << path;
    EXPECT_EQ(player._media, nullptr) << path;
  }
  // The same player opens a good file after four refusals, which shows that a failed Open leaves
  // it usable.
  EXPECT_TRUE(player.Open(Wide(media.videoWithAudio)));
  EXPECT_GT(player.GetDuration(), 900);
}

TEST_F(PlayerIntegrationTest, PlayerDestroyedAtTheEndOfItsPreview) {
  auto player = std::make_unique<QvMediaPlayer>();
  LoopReceiver receiver;
  receiver.destroyOnEnd = &player;
  player->SetCallback(&receiver, "mp3", "tag");
  ASSERT_TRUE(player->Open(Wide(media.mp3)));
  // Only 100 ms are played, from 700 to 800, so the end comes quickly and is set by the range, not
  // by the end of the file.
  ASSERT_EQ(player->_playback->SetPlayRange(700, 800), 0);
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(receiver.RunUntilStopped());
  // OnEnd reset this pointer during the loop; the stop below was heard although the player was
  // being destroyed.
  EXPECT_EQ(player, nullptr);
  EXPECT_EQ(receiver.events.back(), "stop mp3");
}

TEST_F(PlayerIntegrationTest, BindingFailuresAreReportedAndLeaveNothingBound) {
  namespace fs = std::filesystem;
  // SetUp has bound the library. Without this, GlobalInitMediaPlayer would find it bound and
  // return true without looking into the folders given below.
  UnbindMediaLibrary();
  EXPECT_EQ(GetMediaLibraryBinding().openMediaFile, nullptr);

  const std::string empty = media.folder + "nolibrary/";
  fs::create_directories(empty);
  EXPECT_FALSE(GlobalInitMediaPlayer(Wide(empty), Wide(media.folder)));

  // A loadable module without the two entry points.
  Dl_info info{};
  // dladdr tells which loaded file holds the address of a libvlc function. That file is a real
  // shared library, so loading it works and only the search for the entry points fails.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&libvlc_get_version), &info), 0);
  const std::string wrong = media.folder + "wronglibrary/";
  fs::create_directories(wrong);
  // A new file, not one written over: a copy from an earlier run may still be mapped.
  fs::remove(wrong + "libQvMedia.so");
  // Without an overwrite option copy_file throws if the target exists, so the removal above must
  // come first.
  fs::copy_file(info.dli_fname, wrong + "libQvMedia.so");
  EXPECT_FALSE(GlobalInitMediaPlayer(Wide(wrong), Wide(media.folder)));

  // The second failure happens after a module was loaded, so the module handle and the function
  // pointers must all be null again.
  const MediaLibraryBinding& binding = GetMediaLibraryBinding();
  EXPECT_EQ(binding.module, nullptr);
  EXPECT_EQ(binding.globalInit, nullptr);
  EXPECT_EQ(binding.openMediaFile, nullptr);
  QvMediaPlayer player;
  EXPECT_FALSE(player.Open(Wide(media.wav)));

  ASSERT_TRUE(GlobalInitMediaPlayer(Wide(QVMEDIA_LIBRARY_DIR), Wide(media.folder)));
  // This player was made while nothing was bound, so Open must look up the binding at the time of
  // the call, not when the player is constructed.
  EXPECT_TRUE(player.Open(Wide(media.wav)));
}

TEST_F(PlayerIntegrationTest, LibraryFolderAndPluginFolderAreKeptApart) {
  // A stand-in library that remembers what its initialisation was given.
  UnbindMediaLibrary();
  const std::wstring plugin = Wide(media.folder + "plugin-download/");
  ASSERT_TRUE(GlobalInitMediaPlayer(Wide(FAKE_QVMEDIA_DIR), plugin));
  using LastFolderFn = const wchar_t* (*)();
  // The lookup goes through the bound module's own handle, so it asks the very copy that was
  // initialised.
  auto lastFolder =
      reinterpret_cast<LastFolderFn>(dlsym(GetMediaLibraryBinding().module, "last_init_folder"));
  ASSERT_NE(lastFolder, nullptr);
  // The first argument says where to load from; only the second is handed to the library's
  // initialisation.
  EXPECT_EQ(std::wstring(lastFolder()), plugin);
  // Bound already: a second call neither reloads nor initialises again.
  EXPECT_TRUE(GlobalInitMediaPlayer(Wide(QVMEDIA_LIBRARY_DIR), Wide(media.folder)));
  EXPECT_EQ(std::wstring(lastFolder()), plugin);
  UnbindMediaLibrary();
}

// The program binds the library only once its window stands; work that needs the library
// before, during or after that finds it bound, and the binding happens once.
TEST(DeferredMediaLibrary, WhoeverNeedsItFirstFindsItBound) {
  const testmedia::MediaSet& media = testmedia::Media();
  if (media.folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
  UnbindMediaLibrary();
  DeferMediaPlayerInit(Wide(QVMEDIA_LIBRARY_DIR), Wide(media.folder));
  EXPECT_EQ(GetMediaLibraryBinding().module, nullptr) << "bound before anyone asked";

  std::vector<std::future<uint32_t>> workers;
  for (int i = 0; i < 4; ++i) {
    // launch::async gives each task a thread of its own, so four workers compete with this thread
    // to be the first to need the library.
    workers.push_back(std::async(std::launch::async, [&] {
      uint32_t ms = 0;
      // A failed read becomes 0, which cannot pass for the expected 1000.
      return MediaLibraryDuration(Wide(media.wav), ms) ? ms : 0u;
    }));
  }
  // The result is not checked here, since a worker may already have done the binding. The later
  // call must return false whoever came first.
  StartDeferredMediaPlayerInit();
  QvMediaPlayer player;
  EXPECT_TRUE(player.Open(Wide(media.wav)));
  EXPECT_EQ(player.GetDuration(), 1000);
  for (auto& worker : workers) EXPECT_EQ(worker.get(), 1000u);
  EXPECT_FALSE(StartDeferredMediaPlayerInit()) << "bound twice";
  player.Stop();
  EXPECT_TRUE(CloseMediaPlayerInit());
}

TEST(DeferredMediaLibrary, ClosedBeforeItsTurnTheLibraryIsNeverBound) {
  const testmedia::MediaSet& media = testmedia::Media();
  if (media.folder.empty()) GTEST_SKIP() << "ffmpeg could not make the media";
  UnbindMediaLibrary();
  DeferMediaPlayerInit(Wide(QVMEDIA_LIBRARY_DIR), Wide(media.folder));
  // Closing before the start cancels the deferred binding: neither the start below nor Open may
  // bring it back.
  EXPECT_TRUE(CloseMediaPlayerInit());
  EXPECT_FALSE(StartDeferredMediaPlayerInit());
  QvMediaPlayer player;
  EXPECT_FALSE(player.Open(Wide(media.wav)));
  EXPECT_EQ(GetMediaLibraryBinding().module, nullptr);
}

TEST(SystemVolume, NoSoundServerMeansNotMuted) {
  testing_support::TempFolder folder;
  // The socket path lies in a fresh temporary folder where no server listens, so the connection
  // fails and the fallback of 50 is returned, not 0.
  testing_support::ScopedEnv server("PULSE_SERVER", "unix:" + folder.str() + "/native");
  EXPECT_EQ(ReadSystemVolume(), 50);
}

}  // namespace
