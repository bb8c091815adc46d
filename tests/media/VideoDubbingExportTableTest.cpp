// The dubbing export's tables: each export is a test of its own, so that a slow machine meets
// the time limit per export.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "VideoDubbingExportSupport.h"

using namespace dubbing_export_test;

namespace {

// One export of the sound-length table.
struct SoundCase {
  const char* name;
  bool sound = true;     // the video has its own sound
  int musicVolume = -1;  // no music when negative
  const char* musicDelay = "0";
  std::vector<int> clipBegins{};  // ms
  std::vector<std::pair<int, int>> muted{};
  int videoVolume = 100;
  int clipVolume = 100;
  const char* extension = ".mp4";
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

const SoundCase kSoundCases[] = {
    {.name = "the video's sound alone"},
    {.name = "music", .musicVolume = 100},
    {.name = "music delayed", .musicVolume = 100, .musicDelay = "1"},
    {.name = "music delayed past the end", .musicVolume = 100, .musicDelay = "3"},
    {.name = "a clip", .clipBegins = {500}},
    {.name = "a clip across the end", .clipBegins = {1700}},
    {.name = "two clips", .clipBegins = {200, 900}},
    {.name = "muted to the end", .muted = {{1000, 2000}}},
    {.name = "muted under a clip, delayed music",
     .musicVolume = 100,
     .musicDelay = "1",
     .clipBegins = {800},
     .muted = {{800, 1400}}},
    {.name = "muted under a clip, delayed music, to MOV",
     .musicVolume = 100,
     .musicDelay = "1",
     .clipBegins = {800},
     .muted = {{800, 1400}},
     .extension = ".mov"},
    {.name = "every volume lowered",
     .musicVolume = 30,
     .musicDelay = "1",
     .clipBegins = {500},
     .muted = {{500, 1100}},
     .videoVolume = 50,
     .clipVolume = 50},
    {.name = "a silent video", .sound = false},
    {.name = "a silent video with delayed music and a clip",
     .sound = false,
     .musicVolume = 100,
     .musicDelay = "1",
     .clipBegins = {500}},
    {.name = "a silent video with a clip across the end, to MOV",
     .sound = false,
     .clipBegins = {1700},
     .extension = ".mov"},
};

class TheSoundLastsAsLongAsThePicture : public ExportTable<SoundCase> {
 protected:
  // A 2-s video with and without its sound, a clip and music shorter than it.
  void SetUp() override {
    ASSERT_TRUE(_sources->MakeToneVideos(2));
    ASSERT_TRUE(_sources->Make(
        "clip.wav", {"-f", "lavfi", "-i", "sine=frequency=3000:duration=0.6", "-ac", "1"}));
    ASSERT_TRUE(_sources->Make(
        "music.wav", {"-f", "lavfi", "-i", "sine=frequency=500:duration=0.7", "-ac", "2"}));
  }
};

}  // namespace

// The sound lasts as long as the picture, whatever the sources: the video's own sound or a
// silent video, music looped and delayed (past the end too), clips inside and across the end,
// muted ranges up to the end and every volume, to MP4 and MOV. A 2-s video is enough: the mix
// that ended with the video's sound dropped what it still held of it, most of such a video.
TEST_P(TheSoundLastsAsLongAsThePicture, Export) {
  const SoundCase& c = GetParam();
  Json::Value params;
  params["fileduration"] = 2000;
  params["rootdir"] = _sources->Path("");
  params["output"] = _out.Utf8(std::string("out") + c.extension);
  Json::Value& v = params["input"]["video"];
  v["videopath"] = _sources->Path(c.sound ? "video.mp4" : "silent.mp4");
  v["haveaudio"] = c.sound;
  v["vol"] = c.videoVolume;
  if (c.musicVolume >= 0) {
    params["bg_music_file_path"] = _sources->Path("music.wav");
    params["bg_music_voice"] = c.musicVolume;
    params["bgm_play_delay"] = c.musicDelay;
  }
  for (const int begin : c.clipBegins) {
    Json::Value item;
    item["audiopath"] = _sources->Path("clip.wav");
    item["begin"] = begin;
    item["channel"] = 1;
    item["vol"] = c.clipVolume;
    params["input"]["audio"].append(item);
  }
  for (const auto& [begin, end] : c.muted) {
    Json::Value range;
    range["begin"] = begin;
    range["end"] = end;
    params["input"]["muffling"].append(range);
  }
  const ExportOutcome outcome = RunExport(params, _plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  const std::string out = params["output"].asString();
  const double picture = StreamLength(out, "video");
  ASSERT_GT(picture, 1.9);
  // One frame of coded sound either way.
  EXPECT_NEAR(StreamLength(out, "audio"), picture, 0.05);
  // The video's sound still plays in its last stretch where nothing mutes it.
  if (c.sound && (c.muted.empty() || c.muted.back().second < 1700)) {
    EXPECT_GT(BandLevel(out, 1.75, 0.2, 1000), -45) << "the video's sound at its end";
  }
}

INSTANTIATE_TEST_SUITE_P(VideoDubbingExport, TheSoundLastsAsLongAsThePicture,
                         testing::ValuesIn(kSoundCases), CaseName<SoundCase>);

namespace {

int AudioChannelsOf(const std::string& file) {
  const std::string out = testing_support::CaptureOutput(
      "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                           "stream=channels", "-of", "csv=p=0", file});
  return std::atoi(out.c_str());
}

// A tone of one frequency on the left and another on the right, as a lavfi graph.
std::string SidesTone(int left, int right, double seconds) {
  const std::string d = std::to_string(seconds);
  return "sine=frequency=" + std::to_string(left) + ":duration=" + d +
         ":sample_rate=44100[l];sine=frequency=" + std::to_string(right) + ":duration=" + d +
         ":sample_rate=44100[r];[l][r]join=inputs=2:channel_layout=stereo";
}

// Where a tone is heard: on the left, on the right (0.9 s to 2.9 s, past the clips).
struct Heard {
  int hz;
  bool left, right;
};
constexpr Heard kStereoSides[] = {{.hz = 440, .left = true, .right = false},
                                  {.hz = 660, .left = false, .right = true}};

// One export of the stereo table; the sources are files of the table's folder.
struct StereoCase {
  const char* name;
  const char* video;
  bool sound = true;
  const char* music = nullptr;
  std::vector<int> clipBegins{};  // ms, mono clips
  int videoVolume = 100;
  int channels = 2;  // of the export
  std::vector<Heard> heard{};
};

void PrintTo(const StereoCase& c, std::ostream* out) { *out << c.name; }

const StereoCase kStereoCases[] = {
    {.name = "a stereo video alone",
     .video = "stereo.mp4",
     .heard = {kStereoSides[0], kStereoSides[1]}},
    {.name = "a stereo video with a mono clip",
     .video = "stereo.mp4",
     .clipBegins = {200},
     .heard = {kStereoSides[0], kStereoSides[1]}},
    {.name = "a stereo video at 50 with mono music and two clips",
     .video = "stereo.mp4",
     .music = "mono music.wav",
     .clipBegins = {100, 300},
     .videoVolume = 50,
     .heard = {kStereoSides[0], kStereoSides[1], {.hz = 1500, .left = true, .right = true}}},
    {.name = "a silent video with stereo music and a clip",
     .video = "silent.mp4",
     .sound = false,
     .music = "stereo music.wav",
     .clipBegins = {200},
     .heard = {kStereoSides[0], kStereoSides[1]}},
    {.name = "a mono video with a clip", .video = "mono.mp4", .clipBegins = {200}, .channels = 1},
};

class StereoStaysStereoWithItsSidesApart : public ExportTable<StereoCase> {
 protected:
  // 3-s videos with stereo sides, with mono sound and without sound; a mono clip; stereo and
  // mono music.
  void SetUp() override {
    const std::string picture = "color=c=black:size=160x120:rate=25:duration=3";
    ASSERT_TRUE(_sources->Make(
        "stereo.mp4", {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", SidesTone(440, 660, 3),
                       "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    ASSERT_TRUE(_sources->Make("mono.mp4", {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                                            "sine=frequency=440:duration=3:sample_rate=44100",
                                            "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    ASSERT_TRUE(
        _sources->Make("silent.mp4", {"-i", _sources->Path("stereo.mp4"), "-an", "-c:v", "copy"}));
    ASSERT_TRUE(_sources->Make(
        "clip.wav", {"-f", "lavfi", "-i", "sine=frequency=3000:duration=0.6", "-ac", "1"}));
    ASSERT_TRUE(_sources->Make("stereo music.wav",
                               {"-f", "lavfi", "-i", SidesTone(440, 660, 1), "-ac", "2"}));
    ASSERT_TRUE(_sources->Make(
        "mono music.wav", {"-f", "lavfi", "-i", "sine=frequency=1500:duration=1", "-ac", "1"}));
  }
};

}  // namespace

// A stereo source keeps its two sides in the export, with the video's sound or the music
// carrying them, beside mono clips and mono music, which play on both sides; a mono video with
// mono clips may stay mono.
TEST_P(StereoStaysStereoWithItsSidesApart, Export) {
  const StereoCase& c = GetParam();
  constexpr double kPresent = -45;
  constexpr double kAbsent = -60;
  Json::Value params;
  params["fileduration"] = 3000;
  params["output"] = _out.Utf8("out.mp4");
  Json::Value& v = params["input"]["video"];
  v["videopath"] = _sources->Path(c.video);
  v["haveaudio"] = c.sound;
  v["vol"] = c.videoVolume;
  if (c.music) {
    params["bg_music_file_path"] = _sources->Path(c.music);
    params["bg_music_voice"] = 100;
  }
  for (const int begin : c.clipBegins) {
    Json::Value item;
    item["audiopath"] = _sources->Path("clip.wav");
    item["begin"] = begin;
    item["channel"] = 1;
    params["input"]["audio"].append(item);
  }
  const ExportOutcome outcome = RunExport(params, _plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  const std::string out = params["output"].asString();
  EXPECT_EQ(AudioChannelsOf(out), c.channels);
  for (const Heard& h : c.heard) {
    const double left = SideLevel(out, "FL", 0.9, 2.0, h.hz);
    const double right = SideLevel(out, "FR", 0.9, 2.0, h.hz);
    if (h.left) {
      EXPECT_GT(left, kPresent) << h.hz << " Hz on the left";
    }
    if (!h.left) {
      EXPECT_LT(left, kAbsent) << h.hz << " Hz on the left";
    }
    if (h.right) {
      EXPECT_GT(right, kPresent) << h.hz << " Hz on the right";
    }
    if (!h.right) {
      EXPECT_LT(right, kAbsent) << h.hz << " Hz on the right";
    }
  }
  // The mono clip is heard on both sides alike.
  if (c.channels == 2 && !c.clipBegins.empty()) {
    const double from = c.clipBegins.front() / 1000.0 + 0.1;
    EXPECT_NEAR(SideLevel(out, "FL", from, 0.4, 3000), SideLevel(out, "FR", from, 0.4, 3000), 0.5);
    EXPECT_GT(SideLevel(out, "FL", from, 0.4, 3000), kPresent);
  }
}

INSTANTIATE_TEST_SUITE_P(VideoDubbingExport, StereoStaysStereoWithItsSidesApart,
                         testing::ValuesIn(kStereoCases), CaseName<StereoCase>);

namespace {

// One export of the volume table: the music at its setting, the video's sound at its own.
struct VolumeCase {
  const char* name;
  bool silentVideo = false;
  int musicVolume = 100;
  int videoVolume = 100;
};

void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }

const VolumeCase kVolumeCases[] = {
    {.name = "music at 30", .musicVolume = 30},
    {.name = "music at 30 on a silent video", .silentVideo = true, .musicVolume = 30},
    {.name = "music at 100 on a silent video", .silentVideo = true, .musicVolume = 100},
    {.name = "video at 50 with music at 30", .musicVolume = 30, .videoVolume = 50},
};

// A stretch of the export where a level is measured. Clip 1 speaks from 1.0 s to 1.6 s, clip 2
// from 2.6 s to 3.2 s; the video's sound is muted from 1.9 s to 2.3 s.
struct Window {
  double from, length;
  const char* what;
  bool speech;
};
constexpr Window kWindows[] = {{0.2, 0.7, "before the speech", false},
                               {1.1, 0.4, "under clip 1", true},
                               {2.7, 0.4, "under clip 2", true},
                               {3.4, 0.5, "after the speech", false}};

class VolumeSettingsHoldInPausesAndUnderSpeech : public ExportTable<VolumeCase> {
 protected:
  // A 4-s video with a 1-kHz tone and without sound, a mono and a stereo clip, and music of one
  // channel, as the videos have: its own level is then the level it should have in the
  // export's one channel, with no folding of channels in between.
  void SetUp() override {
    ASSERT_TRUE(_sources->MakeToneVideos(4));
    ASSERT_TRUE(_sources->Make(
        "clip1.wav", {"-f", "lavfi", "-i", "sine=frequency=3000:duration=0.6", "-ac", "1"}));
    ASSERT_TRUE(_sources->Make(
        "clip2.wav", {"-f", "lavfi", "-i", "sine=frequency=2000:duration=0.6", "-ac", "2"}));
    ASSERT_TRUE(_sources->Make("music mono.wav",
                               {"-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-ac", "1"}));
  }
};

}  // namespace

// Each source's chosen level holds over the whole export: the music at its setting in the
// pauses as under the speech, on a video with sound as on a silent one, and the video's own
// sound at its setting where it plays alone. Levels are the source file's own band level plus
// the setting's gain (30 % is -10.5 dB, 50 % is -6.0 dB).
TEST_P(VolumeSettingsHoldInPausesAndUnderSpeech, Export) {
  const VolumeCase& c = GetParam();
  const std::string musicFile = _sources->Path("music mono.wav");
  const std::string video = _sources->Path("video.mp4");
  Json::Value params;
  params["fileduration"] = 4000;
  params["output"] = _out.Utf8("out.mp4");
  params["bg_music_file_path"] = musicFile;
  params["bg_music_voice"] = c.musicVolume;
  params["bgm_play_delay"] = "0";
  Json::Value& v = params["input"]["video"];
  v["videopath"] = c.silentVideo ? _sources->Path("silent.mp4") : video;
  v["haveaudio"] = !c.silentVideo;
  v["vol"] = c.videoVolume;
  for (const auto& [file, begin, channel] :
       {std::tuple{"clip1.wav", 1000, 1}, std::tuple{"clip2.wav", 2600, 2}}) {
    Json::Value item;
    item["audiopath"] = _sources->Path(file);
    item["begin"] = begin;
    item["channel"] = channel;
    params["input"]["audio"].append(item);
  }
  if (!c.silentVideo) {
    Json::Value muted;
    muted["begin"] = 1900;
    muted["end"] = 2300;
    params["input"]["muffling"].append(muted);
  }
  const ExportOutcome outcome = RunExport(params, _plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  const std::string out = params["output"].asString();

  const double musicOwn = BandLevel(musicFile, 0.2, 0.7, 500);
  ASSERT_LT(musicOwn, 0);
  const double music = musicOwn + 20 * std::log10(c.musicVolume / 100.0);
  for (const Window& w : kWindows) {
    EXPECT_NEAR(BandLevel(out, w.from, w.length, 500), music, 3)
        << "music " << w.what << " (the file's own level " << musicOwn << " dB)";
  }
  if (c.silentVideo) return;
  const double videoOwn = BandLevel(video, 0.2, 0.7, 1000);
  ASSERT_LT(videoOwn, 0);
  const double videoLevel = videoOwn + 20 * std::log10(c.videoVolume / 100.0);
  for (const Window& w : kWindows) {
    if (w.speech) continue;
    EXPECT_NEAR(BandLevel(out, w.from, w.length, 1000), videoLevel, 2)
        << "the video's sound " << w.what << " (its own level " << videoOwn << " dB)";
  }
}

INSTANTIATE_TEST_SUITE_P(VideoDubbingExport, VolumeSettingsHoldInPausesAndUnderSpeech,
                         testing::ValuesIn(kVolumeCases), CaseName<VolumeCase>);

namespace {

// One export of the original-level table: a video of that many channels, with or without a
// clip, at a volume setting.
struct OriginalCase {
  const char* name;
  const char* video;
  const char* clip = nullptr;  // a clip on the axis from 1.2 s
  int clipChannels = 1;        // as the editor reports it
  const char* music = nullptr;
  int videoVolume = 100;
  // The video's channels as the media information gives them, when they are not what FFmpeg
  // decodes; -1: as the export's own reading finds them.
  int videoReported = -1;
};

void PrintTo(const OriginalCase& c, std::ostream* out) { *out << c.name; }

const OriginalCase kOriginalCases[] = {
    {.name = "mono alone", .video = "mono.mp4"},
    {.name = "mono alone at 50", .video = "mono.mp4", .videoVolume = 50},
    {.name = "mono with a mono clip", .video = "mono.mp4", .clip = "clip mono.wav"},
    {.name = "mono with a stereo clip",
     .video = "mono.mp4",
     .clip = "clip stereo.wav",
     .clipChannels = 2},
    {.name = "mono with a stereo clip at 50",
     .video = "mono.mp4",
     .clip = "clip stereo.wav",
     .clipChannels = 2,
     .videoVolume = 50},
    {.name = "mono with a stereo clip reported without channels",
     .video = "mono.mp4",
     .clip = "clip stereo.wav"},
    {.name = "mono with stereo music", .video = "mono.mp4", .music = "music stereo.wav"},
    {.name = "mono read as stereo with a mono clip",
     .video = "mono.mp4",
     .clip = "clip mono.wav",
     .videoReported = 2},
    {.name = "mono of unknown channels with a stereo clip at 50",
     .video = "mono.mp4",
     .clip = "clip stereo.wav",
     .clipChannels = 2,
     .videoVolume = 50,
     .videoReported = 0},
    {.name = "stereo alone", .video = "stereo.mp4"},
    {.name = "stereo with a mono clip", .video = "stereo.mp4", .clip = "clip mono.wav"},
    {.name = "stereo with a stereo clip at 50",
     .video = "stereo.mp4",
     .clip = "clip stereo.wav",
     .clipChannels = 2,
     .videoVolume = 50},
};

class TheOriginalKeepsThePreviewsLevel : public ExportTable<OriginalCase> {
 protected:
  // The export's own command with the video's channels reported as given, the other sources'
  // as they are.
  static bool ExportAsReported(const Json::Value& params, int videoChannels) {
    DubbingProject p;
    if (!ReadDubbingProject(params, p).empty()) return false;
    const DubbingEnv env{[](const std::wstring&) { return true; },
                         [&](const std::wstring& path) {
                           return path == p.videoPath
                                      ? videoChannels
                                      : AudioChannelsOf(platform::WideToUtf8String(path));
                         }};
    std::vector<std::string> args;
    for (const std::wstring& arg : BuildDubbingCommand(p, {}, p.output, env).args)
      args.push_back(platform::WideToUtf8String(arg));
    return testmedia::RunFfmpeg(args);
  }

  // 2-s videos with a 1-kHz tone in one and in two channels, clips in one and two channels at
  // 3 kHz and music at 500 Hz, short of the stretch where the video's sound is measured.
  void SetUp() override {
    const std::string picture = "color=c=black:size=160x120:rate=25:duration=2";
    const std::string tone = "sine=frequency=1000:sample_rate=44100:duration=2";
    for (const auto& [name, channels] : {std::pair{"mono.mp4", "1"}, {"stereo.mp4", "2"}}) {
      ASSERT_TRUE(
          _sources->Make(name, {"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", tone, "-ac",
                                channels, "-c:v", "mpeg4", "-c:a", "aac", "-shortest"}));
    }
    for (const auto& [name, channels] :
         {std::pair{"clip mono.wav", "1"}, {"clip stereo.wav", "2"}}) {
      ASSERT_TRUE(_sources->Make(
          name, {"-f", "lavfi", "-i", "sine=frequency=3000:duration=0.6", "-ac", channels}));
    }
    ASSERT_TRUE(_sources->Make("music stereo.wav",
                               {"-f", "lavfi", "-i", "sine=frequency=500:duration=2", "-ac", "2"}));
  }
};

}  // namespace

// The video's own sound comes out of the export at the level the preview plays it at: the
// source's own level (a mono source is heard at that level on both sides) with the setting's
// gain, whatever the source's channels and whether or not clips or music join it in a mix.
TEST_P(TheOriginalKeepsThePreviewsLevel, Export) {
  const OriginalCase& c = GetParam();
  const std::string video = _sources->Path(c.video);
  Json::Value params;
  params["fileduration"] = 2000;
  params["output"] = _out.Utf8("out.mp4");
  Json::Value& v = params["input"]["video"];
  v["videopath"] = video;
  v["haveaudio"] = true;
  v["vol"] = c.videoVolume;
  if (c.clip) {
    Json::Value item;
    item["audiopath"] = _sources->Path(c.clip);
    item["begin"] = 1200;
    item["channel"] = c.clipChannels;
    params["input"]["audio"].append(item);
  }
  if (c.music) {
    params["bg_music_file_path"] = _sources->Path(c.music);
    params["bg_music_voice"] = 100;
  }
  if (c.videoReported < 0) {
    const ExportOutcome outcome = RunExport(params, _plugIn);
    ASSERT_TRUE(outcome.ok) << outcome.msg;
  } else {
    ASSERT_TRUE(ExportAsReported(params, c.videoReported));
  }
  const std::string out = params["output"].asString();
  const double own = BandLevel(video, 0.2, 0.8, 1000);
  ASSERT_LT(own, 0);
  const double expected = own + 20 * std::log10(c.videoVolume / 100.0);
  const double exported = BandLevel(out, 0.2, 0.8, 1000);
  RecordProperty("source_export_dB", std::to_string(own) + "/" + std::to_string(exported));
  EXPECT_NEAR(exported, expected, 0.5) << "the source's own level " << own << " dB";
}

INSTANTIATE_TEST_SUITE_P(VideoDubbingExport, TheOriginalKeepsThePreviewsLevel,
                         testing::ValuesIn(kOriginalCases), CaseName<OriginalCase>);
