// The dubbing preview's original sound as a person hears it: the preview plays through a sound
// server of the test's own, and what the server plays is recorded and measured.
#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DubbingPageFixture.h"
#include "SoundServer.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "ui/VlcMediaPlayer.h"

namespace {

using namespace dubbing_page;

// A 440 Hz tone of amplitude 1/8 (ffmpeg's sine): its mean level is 20 log10(0.125 / sqrt 2).
const double kToneDb = 20 * std::log10(0.125 / std::sqrt(2.0));

sound_server::SoundServer& Server() {
  static sound_server::SoundServer server;
  return server;
}

class DubbingPreviewSoundTest : public DubbingPageTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Server().Started()) << "pulseaudio and pulseaudio-utils are needed";
    // libvlc plays through the test's server: it is made before the page's fixture asks for it.
    VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
    holder._extraArgs = {"--aout=pulse", "--quiet"};
    holder.StartInitThread();
    ASSERT_TRUE(
        duitest::RunUntil([] { return VlcInstanceHolder::Instance().Get() != nullptr; }, 150000));
    DubbingPageTest::SetUp();
  }

  // Plays on from where the preview stands until the play head passes `until`, recording, and
  // pauses; what was heard.
  std::vector<int16_t> PlayAndRecord(int until, const char* name) {
    auto* play = window.Find<COptionUI>(L"opt_play_video");
    sound_server::SoundServer::Recording recording(Server().Path(name));
    EXPECT_TRUE(recording.Started()) << "the recorder did not start";
    play->Selected(true, true);
    EXPECT_TRUE(duitest::RunUntil([&] { return Axis()->GetPlayPos() >= until; }, 60000))
        << "the preview did not reach " << until << " ms";
    play->Selected(false, true);
    EXPECT_TRUE(duitest::RunUntil([&] { return Paused(); }, 30000));
    return recording.Stop();
  }
  bool Paused() {
    VlcMediaPlayer* player = page->GetVideoPlayer();
    auto* play = window.Find<COptionUI>(L"opt_play_video");
    return player->_player && !play->IsSelected() &&
           libvlc_media_player_get_state(player->_player) == libvlc_Paused;
  }
};

double Loudest(std::vector<double>::const_iterator from, std::vector<double>::const_iterator to) {
  return from == to ? -200 : *std::max_element(from, to);
}
double Loudest(const std::vector<double>& levels) { return Loudest(levels.begin(), levels.end()); }

// The original sound is heard at 原声音量 from the preview's first second, after a seek and after
// a muted range, as the export gives it, even where the sound server remembers the last video
// stream it played as muted: the preview is there to judge the mix by.
TEST_F(DubbingPreviewSoundTest, TheOriginalSoundIsHeardAtItsSetLevelWherePlayStarts) {
  ASSERT_TRUE(Server().RememberMuted("video", MakeTone("remembered.wav", 30)));
  auto* chosen = window.Find<CSliderUI>(L"slider_video_vol");
  ASSERT_NE(chosen, nullptr);
  chosen->SetValue(50);
  window.pm.SendNotify(chosen, DUI_MSGTYPE_VALUECHANGED);
  const std::string video = dir.Utf8("tone.mp4");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "color=c=0x606060:duration=11:size=320x240:rate=25",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=440:sample_rate=48000:duration=11",
                                    "-pix_fmt",
                                    "yuv420p",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    "-c:a",
                                    "aac",
                                    "-b:a",
                                    "192k",
                                    "-shortest",
                                    video}));
  LoadVideo(video);
  ASSERT_TRUE(duitest::RunUntil([&] { return Paused(); }, 60000));
  // Two seconds of sound before the range: a busy machine loses the first half second of a
  // start, a slower one more.
  Axis()->AddMufflingElement(L"消声片段", 6500, 8000);
  // The export's level of the tone at 50: half its amplitude.
  const double expected = kToneDb + 20 * std::log10(0.5);

  // The tone's level over half a second, clear of the gaps a busy machine leaves in a stream.
  const auto loudest = [](const std::vector<int16_t>& heard) {
    return Loudest(sound_server::WindowLevels(heard, 500));
  };
  const double fromStart = loudest(PlayAndRecord(2000, "start.raw"));
  EXPECT_NEAR(fromStart, expected, 1.5) << "played from 0 s";

  Axis()->SetPlayPos(2500, true);
  const double afterSeek = loudest(PlayAndRecord(4500, "seek.raw"));
  EXPECT_NEAR(afterSeek, expected, 1.5) << "after a seek";

  // Through the muted range and on past it: silent inside it (the mute follows the play head's
  // reports, later on a busy machine), then the set level again.
  const std::vector<int16_t> through = PlayAndRecord(10000, "muted.raw");
  const std::vector<double> tenths = sound_server::WindowLevels(through, 100);
  const auto heard = [&](double level) { return level > expected - 10; };
  const auto first = std::find_if(tenths.begin(), tenths.end(), heard);
  const auto last = std::find_if(tenths.rbegin(), tenths.rend(), heard).base();
  const auto muted = first < last ? std::min_element(first, last) : tenths.end();
  EXPECT_NE(muted, tenths.end()) << "nothing heard around the muted range";
  const double mutedDb = muted != tenths.end() ? *muted : 0;
  EXPECT_LT(mutedDb, expected - 40) << "inside the muted range";
  // The windows of both lists start at the same tenths of a second.
  const std::vector<double> halves = sound_server::WindowLevels(through, 500);
  const auto from = std::min<std::ptrdiff_t>(muted != tenths.end() ? muted - tenths.begin() : 0,
                                             static_cast<std::ptrdiff_t>(halves.size()));
  const double afterMuted = Loudest(halves.begin() + from, halves.end());
  EXPECT_NEAR(afterMuted, expected, 1.5) << "after the muted range";
  std::printf(
      "from 0 s %.1f dB, after a seek %.1f dB, muted %.1f dB, after it %.1f dB "
      "(the export: %.1f dB)\n",
      fromStart, afterSeek, mutedDb, afterMuted, expected);
}

}  // namespace
