#pragma once

// The dubbing page whose preview plays through a sound server of the test's own (SoundServer.h),
// so that what a person would hear of it is recorded and measured.
#include <gtest/gtest.h>

#include <string>

#include "DubbingPageFixture.h"
#include "SoundServer.h"
#include "ToneClock.h"
#include "duilib/UIOption.h"
#include "media/VlcInstanceHolder.h"
#include "ui/VlcMediaPlayer.h"

namespace preview_sound {

using namespace dubbing_page;

// One server for the program: libvlc's output, made once, stays connected to it.
inline sound_server::SoundServer& Server() {
  static sound_server::SoundServer server;
  return server;
}

class PreviewSoundTest : public DubbingPageTest {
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

  // A grey video with a steady tone from its first sample to its last, at the same level in
  // every channel; with `rising`, the tone's pitch tells the moment of the video (ToneClock.h),
  // and with `toneChannel` too, the rising tone is in that channel of two only.
  std::string MakeToneVideo(const std::string& name, int seconds, int channels, bool rising = false,
                            int toneChannel = -1) {
    const std::string video = dir.Utf8(name);
    const std::string length = std::to_string(seconds);
    EXPECT_TRUE(
        testmedia::RunFfmpeg({"-y",
                              "-f",
                              "lavfi",
                              "-i",
                              "color=c=0x606060:duration=" + length + ":size=640x480:rate=25",
                              "-f",
                              "lavfi",
                              "-i",
                              rising ? tone_clock::FfmpegSource(seconds, toneChannel)
                                     : "sine=frequency=440:sample_rate=48000:duration=" + length,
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
                              "-ac",
                              std::to_string(channels),
                              "-shortest",
                              video}));
    return video;
  }

  COptionUI* PlayOption() { return window.Find<COptionUI>(L"opt_play_video"); }
  bool Paused() {
    VlcMediaPlayer* player = page->GetVideoPlayer();
    // libvlc paused, or ended at a play's end.
    return player->HasMedia() && !PlayOption()->IsSelected() && !player->LibvlcPlaying();
  }
};

}  // namespace preview_sound
