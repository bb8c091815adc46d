// The levels the dubbing preview's players really play each source at, measured on the samples
// they put out, against the level the export gives that source: the video's sound through
// libvlc, the clips and the music through the media-file library.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DubbingPageFixture.h"
#include "dubbing/PreviewPlanner.h"
#include "media/QvMediaPlayer.h"
#include "support/LoopUntil.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/VlcMediaPlayer.h"

namespace {

constexpr int kRate = 48000;
// A 1 kHz tone of amplitude 1/8 for 3 s: its mean level is 20 log10(0.125 / sqrt 2).
const double kToneDb = 20 * std::log10(0.125 / std::sqrt(2.0));
// What is measured: 0.5 s .. 2.5 s of the tone, clear of the first block and of the end.
constexpr long kFrom = kRate / 2;
constexpr long kTo = kRate * 5 / 2;

// libvlc's samples as its own audio callbacks receive them. Without a volume callback of ours,
// libvlc applies the volume to them itself with the same software gain its ALSA output uses (a
// sound server's volume scale is the same cube), so they are what the speakers get.
// The first block waits until the test has given the volume: however fast libvlc decodes, every
// later block carries it.
struct Capture {
  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool released = false;
  long frames = 0;
  double squares = 0;
  long measured = 0;

  static void Play(void* data, const void* samples, unsigned count, int64_t /*pts*/) {
    auto* self = static_cast<Capture*>(data);
    std::unique_lock<std::mutex> guard(self->lock);
    self->started = true;
    self->changed.notify_all();
    self->changed.wait(guard, [&] { return self->released; });
    const auto* s = static_cast<const int16_t*>(samples);
    for (unsigned i = 0; i < count; ++i, ++self->frames) {
      if (self->frames < kFrom || self->frames >= kTo) continue;
      const double x = s[i] / 32768.0;
      self->squares += x * x;
      ++self->measured;
    }
    self->changed.notify_all();
  }
  // Waits as long as a person would give a video to start.
  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(60), done);
  }
  double Db() const { return 10 * std::log10(squares / static_cast<double>(measured)); }
};

// The player's sound at 原声音量 `setting`, in dB of full scale.
double PlayedDb(VlcMediaPlayer* player, const std::string& video, int setting) {
  Capture capture;
  if (!player->Open(platform::Utf8ToWideString(video), 160, 120, 160, 120)) return 0;
  libvlc_audio_set_callbacks(player->_player, &Capture::Play, nullptr, nullptr, nullptr, nullptr,
                             &capture);
  libvlc_audio_set_format(player->_player, "S16N", kRate, 1);
  libvlc_media_player_play(player->_player);
  // libvlc makes its audio output with the first sound; a volume given earlier has no output to
  // go to here (the page gives it again when libvlc reports playing).
  EXPECT_TRUE(capture.WaitFor([&] { return capture.started; })) << "no sound from libvlc";
  EXPECT_TRUE(player->SetVolume(preview::VideoPlayerVolume(setting)));
  {
    std::lock_guard<std::mutex> guard(capture.lock);
    capture.released = true;
  }
  capture.changed.notify_all();
  EXPECT_TRUE(capture.WaitFor([&] { return capture.frames >= kTo; })) << "the tone did not end";
  // Stopping joins libvlc's threads: nothing writes the capture after it.
  player->Stop();
  return capture.Db();
}

// The mean level of 16-bit mono samples, kFrom .. kTo of them.
double FileDb(const std::string& path) {
  const std::string bytes = dubbing_page::ReadAll(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  double squares = 0;
  long measured = 0;
  for (long i = kFrom; i < kTo && i < static_cast<long>(samples.size()); ++i, ++measured) {
    const double x = samples[static_cast<std::size_t>(i)] / 32768.0;
    squares += x * x;
  }
  return measured < kRate ? 0 : 10 * std::log10(squares / static_cast<double>(measured));
}

// A clip's or the music's sound at its setting, as the page's players play it, in dB of full
// scale: the library's output goes to a file instead of a sound card.
double PlayedDb(const std::string& tone, const std::string& output, int setting) {
  testing_support::ScopedEnv sink(
      "QVMEDIA_AUDIO_SINK", "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,"
                            "rate=48000 ! filesink sync=false location=" + output);
  {
    QvMediaPlayer player;
    if (!player.Open(platform::Utf8ToWideString(tone)) || player._playback == nullptr) return 0;
    EXPECT_EQ(player._playback->SetVolume(preview::AudioPlayerVolume(setting)), 0);
    EXPECT_TRUE(player.Play());
    EXPECT_TRUE(testing_support::LoopUntil(
        [&] {
          int32_t current = 0;
          int32_t stop = 0;
          return player._playback->GetPositions(&current, &stop) == 0 && stop > 0 &&
                 current >= stop;
        },
        60000, 20))
        << "the tone did not end";
  }
  return FileDb(output);
}

// 原声音量 100, 50 and 30 play at the export's level: the export multiplies the video's sound
// by the setting / 100, so 50 is -6 dB and 30 -10.5 dB.
TEST(DubbingPreviewLevel, TheVideosSoundPlaysAtTheExportsLevel) {
  ASSERT_NE(dubbing_page::Vlc(), nullptr);
  testing_support::TempFolder dir;
  const std::string video = dir.Utf8("tone.mkv");
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i", "color=c=gray:size=160x120:rate=25:duration=3", "-f", "lavfi",
       "-i", "sine=frequency=1000:sample_rate=48000:duration=3", "-c:v", "mpeg4", "-c:a",
       "pcm_s16le", "-shortest", video}));
  duitest::TestWindow window(
      L"<VerticalLayout><VlcMediaPlayerCtrl name=\"player\"/></VerticalLayout>",
      CustomCtrlBuildCallback::Instance());
  ASSERT_TRUE(window.Open(320, 240));
  auto* player = window.Find<VlcMediaPlayer>(L"player");
  ASSERT_NE(player, nullptr);
  for (const int setting : {100, 50, 30}) {
    SCOPED_TRACE(setting);
    const double exportDb = kToneDb + 20 * std::log10(setting / 100.0);
    EXPECT_NEAR(PlayedDb(player, video, setting), exportDb, 1.5)
        << "libvlc volume " << preview::VideoPlayerVolume(setting);
  }
}

// Clips and music at 100, 50 and 30 play at the export's level, which multiplies them by the
// setting / 100 before the mix.
TEST(DubbingPreviewLevel, ClipsAndMusicPlayAtTheExportsLevel) {
  testing_support::TempFolder dir;
  // Whatever else this program plays afterwards goes nowhere.
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  ASSERT_TRUE(GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR),
                                    dir.Wide()));
  const std::string tone = dir.Utf8("tone.wav");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                    "sine=frequency=1000:sample_rate=48000:duration=3", "-c:a",
                                    "pcm_s16le", tone}));
  for (const int setting : {100, 50, 30}) {
    SCOPED_TRACE(setting);
    const double exportDb = kToneDb + 20 * std::log10(setting / 100.0);
    EXPECT_NEAR(PlayedDb(tone, dir.Utf8("out" + std::to_string(setting) + ".raw"), setting),
                exportDb, 1.5)
        << "player volume " << preview::AudioPlayerVolume(setting);
  }
}

}  // namespace
