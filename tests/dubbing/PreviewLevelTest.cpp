// The levels the dubbing preview's players really play each source at, measured on the samples
// they put out, against the level the export gives that source: the video's sound through
// libvlc, the clips and the music through the media-file library.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DubbingPageFixture.h"
#include "dubbing/PreviewPlanner.h"
#include "media/DubbingCommand.h"
#include "media/QvMediaPlayer.h"
#include "support/LoopUntil.h"
#include "support/VlcMediaPlayerTestAccess.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/VlcMediaPlayer.h"

namespace {

constexpr int kRate = 48000;
// A 1 kHz tone of amplitude 1/8 for 3 s: its mean level is 20 log10(0.125 / sqrt 2).
const double kToneDb = 20 * std::log10(0.125 / std::sqrt(2.0));
// The tone's level multiplied by setting / 100, as the export's volume filter does.
double ShareDb(int setting) { return kToneDb + 20 * std::log10(setting / 100.0); }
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
  VlcMediaPlayerTestAccess::TakeSound(*player, &Capture::Play, &capture, "S16N", kRate, 1);
  player->Play();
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

enum class Source { kOriginal, kMusic };

// The export's level of one source at `setting`, in dB of full scale: the client's own FFmpeg
// command over a project of the silent video (the tone video for the original sound) and that
// source alone, its sound read back at 48 kHz mono.
double ExportedDb(const testing_support::TempFolder& dir, const std::string& toneVideo,
                  const std::string& tone, Source source, int setting) {
  const std::string silent = dir.Utf8("silent.mkv");
  if (!std::filesystem::exists(silent) &&
      !testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                             "color=c=gray:size=160x120:rate=25:duration=3", "-c:v", "mpeg4",
                             silent})) {
    return 0;
  }
  DubbingProject p;
  p.fileDuration = 3000;
  p.haveAudio = source == Source::kOriginal;
  p.videoPath = platform::Utf8ToWideString(p.haveAudio ? toneVideo : silent);
  p.rootDir = dir.Wide();
  if (source == Source::kOriginal) p.videoVolume = setting;
  if (source == Source::kMusic) {
    p.musicPath = platform::Utf8ToWideString(tone);
    p.musicVolume = setting;
  }
  const std::string output = dir.Utf8("export.mp4");
  const DubbingEnv env{[](const std::wstring&) { return true; },
                       [](const std::wstring&) { return 1; }};
  std::vector<std::string> args;
  for (const std::wstring& arg :
       BuildDubbingCommand(p, {}, platform::Utf8ToWideString(output), env).args) {
    args.push_back(platform::WideToUtf8String(arg));
  }
  const std::string raw = dir.Utf8("export.raw");
  if (!testmedia::RunFfmpeg(args) ||
      !testmedia::RunFfmpeg({"-y", "-i", output, "-ac", "1", "-ar", "48000", "-f", "s16le", raw})) {
    return 0;
  }
  return FileDb(raw);
}

// A clip's or the music's sound at its setting, as the page's players play it, in dB of full
// scale: the library's output goes to a file instead of a sound card.
double PlayedDb(const std::string& tone, const std::string& output, int setting) {
  testing_support::ScopedEnv sink(
      "QVMEDIA_AUDIO_SINK",
      "audioconvert ! audioresample ! audio/x-raw,format=S16LE,channels=1,"
      "rate=48000 ! filesink sync=false location=" +
          output);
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

// The tone video, the tone alone and the folder they are in, made once.
struct ToneMedia {
  testing_support::TempFolder dir;
  std::string video = dir.Utf8("tone.mkv");
  std::string tone = dir.Utf8("tone.wav");
  bool made = testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                    "color=c=gray:size=160x120:rate=25:duration=3", "-f", "lavfi",
                                    "-i", "sine=frequency=1000:sample_rate=48000:duration=3",
                                    "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-shortest", video}) &&
              testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                    "sine=frequency=1000:sample_rate=48000:duration=3", "-c:a",
                                    "pcm_s16le", tone});
};

const ToneMedia& Tones() {
  static const ToneMedia media;
  return media;
}

void InitMediaLibrary() {
  // Whatever else this program plays afterwards goes nowhere.
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  ASSERT_TRUE(
      GlobalInitMediaPlayer(platform::Utf8ToWideString(QVMEDIA_LIBRARY_DIR), Tones().dir.Wide()));
}

// 原声音量 100, 50 and 30 play as loud as the export of the same project holds the video's
// sound.
TEST(DubbingPreviewLevel, TheVideosSoundPlaysAtTheExportsLevel) {
  ASSERT_NE(dubbing_page::Vlc(), nullptr);
  const ToneMedia& media = Tones();
  ASSERT_TRUE(media.made);
  duitest::TestWindow window(
      L"<VerticalLayout><VlcMediaPlayerCtrl name=\"player\"/></VerticalLayout>",
      CustomCtrlBuildCallback::Instance());
  ASSERT_TRUE(window.Open(320, 240));
  auto* player = window.Find<VlcMediaPlayer>(L"player");
  ASSERT_NE(player, nullptr);
  for (const int setting : {100, 50, 30}) {
    SCOPED_TRACE(setting);
    const double exported =
        ExportedDb(media.dir, media.video, media.tone, Source::kOriginal, setting);
    EXPECT_NEAR(exported, ShareDb(setting), 1.0) << "the export's volume";
    EXPECT_NEAR(PlayedDb(player, media.video, setting), exported, 1.5)
        << "libvlc volume " << preview::VideoPlayerVolume(setting);
  }
}

// The music at 100, 50 and 30 plays as loud as the export of the same project holds it.
TEST(DubbingPreviewLevel, TheMusicPlaysAtTheExportsLevel) {
  const ToneMedia& media = Tones();
  ASSERT_TRUE(media.made);
  InitMediaLibrary();
  for (const int setting : {100, 50, 30}) {
    SCOPED_TRACE(setting);
    const double exported = ExportedDb(media.dir, media.video, media.tone, Source::kMusic, setting);
    EXPECT_NEAR(exported, ShareDb(setting), 1.0) << "the export's volume";
    EXPECT_NEAR(PlayedDb(media.tone, media.dir.Utf8("music.raw"), setting), exported, 1.5)
        << "player volume " << preview::AudioPlayerVolume(setting);
  }
}

// A clip at 100, 50 and 30 plays at that share of its own level, the level the export gives it
// before the speech of all clips is evened out (which no fixed volume can follow).
TEST(DubbingPreviewLevel, AClipPlaysAtItsShareOfItsOwnLevel) {
  const ToneMedia& media = Tones();
  ASSERT_TRUE(media.made);
  InitMediaLibrary();
  for (const int setting : {100, 50, 30}) {
    SCOPED_TRACE(setting);
    EXPECT_NEAR(PlayedDb(media.tone, media.dir.Utf8("clip.raw"), setting), ShareDb(setting), 1.5)
        << "player volume " << preview::AudioPlayerVolume(setting);
  }
}

}  // namespace
