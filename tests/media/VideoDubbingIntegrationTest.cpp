#include "media/VideoDubbingWork.h"

#include <gtest/gtest.h>

#include "VideoDubbingExportSupport.h"
#include "support/LogCapture.h"

using namespace dubbing_export_test;

TEST(VideoDubbingExport, ClipsMutedRangeLoopedMusicAndChineseSubtitles) {
  PlugIn plugIn;
  Project project;
  const ExportOutcome outcome = RunExport(project.Params(), plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_EQ(outcome.msg, "");
  // Progress follows FFmpeg's time against the video's length: rising, never past 100, and
  // reaching the end of the video.
  ASSERT_FALSE(outcome.progress.empty()) << "no progress reported";
  EXPECT_EQ(
      std::adjacent_find(outcome.progress.begin(), outcome.progress.end(), std::greater_equal<>()),
      outcome.progress.end())
      << ::testing::PrintToString(outcome.progress);
  EXPECT_GT(outcome.progress.front(), 0);
  EXPECT_LE(outcome.progress.back(), 100);
  EXPECT_GE(outcome.progress.back(), 90) << ::testing::PrintToString(outcome.progress);
  ASSERT_TRUE(std::filesystem::exists(project.output));
  EXPECT_EQ(outcome.result["file"].asString(), project.output);
  EXPECT_EQ(outcome.result["width"].asInt(), 320);

  const std::string& out = project.output;
  constexpr double kPresent = -45;
  constexpr double kAbsent = -60;
  // The source tone plays, except inside the muted range.
  EXPECT_GT(BandLevel(out, 0.5, 1.0, 1000), kPresent);
  EXPECT_LT(BandLevel(out, 3.7, 0.6, 1000), kAbsent);
  EXPECT_GT(BandLevel(out, 4.8, 0.2, 1000), kPresent);
  // Each clip at its place and nowhere else.
  EXPECT_LT(BandLevel(out, 0.5, 1.0, 3000), kAbsent);
  EXPECT_GT(BandLevel(out, 2.2, 0.6, 3000), kPresent);
  EXPECT_LT(BandLevel(out, 3.3, 0.5, 3000), kAbsent);
  EXPECT_GT(BandLevel(out, 5.2, 0.6, 2000), kPresent);
  EXPECT_LT(BandLevel(out, 0.5, 1.0, 2000), kAbsent);
  // Music shorter than the video loops to its end.
  EXPECT_GT(BandLevel(out, 0.5, 1.0, 500), kPresent);
  EXPECT_GT(BandLevel(out, 6.5, 1.0, 500), kPresent);

  // The subtitle's pixels in the bottom band while it is shown, none above it or before.
  const std::string shown = GreyFrame(out, 4.0, 320, 240);
  ASSERT_EQ(shown.size(), 320u * 240u);
  EXPECT_GT(BrightIn(shown, 320, 180, 240), 200);
  EXPECT_EQ(BrightIn(shown, 320, 0, 150), 0);
  EXPECT_EQ(BrightIn(GreyFrame(out, 0.5, 320, 240), 320, 0, 240), 0);
  // Override characters typed as text show as text instead of vanishing into a tag.
  EXPECT_GT(BrightIn(GreyFrame(out, 7.5, 320, 240), 320, 180, 240), 50);
  // Nothing left beside the output but the output itself.
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(std::filesystem::path(out).parent_path())) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"配音.mp4"});
}

TEST(VideoDubbingExport, VideoWithoutAudioGetsASilentTrack) {
  PlugIn plugIn;
  Project project;
  const std::string silent = project.folder.Utf8("silent.mp4");
  testmedia::RunFfmpeg({"-y", "-i", project.video, "-an", "-c:v", "copy", silent});
  // Without "fileduration" the silence lasts as long as the media information says the
  // video does. A file without sound reads as level 1000, so each check also needs the track.
  for (const bool givesDuration : {true, false}) {
    Json::Value params = project.Params();
    params["input"]["video"]["videopath"] = silent;
    params["input"]["video"]["haveaudio"] = false;
    params["input"].removeMember("muffling");
    params.removeMember("bg_music_file_path");
    if (!givesDuration) params.removeMember("fileduration");
    std::filesystem::remove(project.output);
    const ExportOutcome outcome = RunExport(params, plugIn);
    ASSERT_TRUE(outcome.ok) << outcome.msg;
    EXPECT_LT(BandLevel(project.output, 0.5, 1.0, 1000), -60) << givesDuration;
    EXPECT_GT(BandLevel(project.output, 2.2, 0.6, 3000), -45) << givesDuration;
    EXPECT_LT(BandLevel(project.output, 7.0, 0.8, 1000), -60) << givesDuration;
  }
}

TEST(VideoDubbingExport, BadInputEndsWithItsTextAndNoFileUnderTheName) {
  PlugIn plugIn;
  Project project;
  struct Case {
    const char* name;
    std::function<void(Json::Value&)> change;
    const char* msg;
  };
  const Case cases[] = {
      {"no input", [](Json::Value& p) { p.removeMember("input"); }, "缺少输入参数!"},
      {"no video", [](Json::Value& p) { p["input"].removeMember("video"); }, "缺少输入视频参数!"},
      {"missing video", [](Json::Value& p) { p["input"]["video"]["videopath"] = "/no/such.mp4"; },
       "视频不存在!"},
      {"no output", [](Json::Value& p) { p["output"] = ""; }, "输出文件路径不能为空!"},
      {"output over the source", [&](Json::Value& p) { p["output"] = project.video; },
       "输出文件不能与输入文件相同!"},
      {"unsafe bit rate", [](Json::Value& p) { p["input"]["video"]["vbitrate"] = "1 -f null"; },
       "参数 vbitrate 的值无效!"},
      {"clip file missing",
       [](Json::Value& p) { p["input"]["audio"][0]["audiopath"] = "gone.wav"; }, "视频处理失败!"},
      {"says it has audio but has none",
       [&](Json::Value& p) {
         const std::string silent = project.folder.Utf8("noaudio.mp4");
         testmedia::RunFfmpeg({"-y", "-i", project.video, "-an", "-c:v", "copy", silent});
         p["input"]["video"]["videopath"] = silent;
       },
       "视频处理失败!"},
  };
  for (const Case& c : cases) {
    // An old file under the output's name is somebody else's: it stays, whatever the run's
    // outcome, and a failed run leaves nothing of its own beside it.
    std::filesystem::create_directories(std::filesystem::path(project.output).parent_path());
    std::ofstream(project.output) << "old";
    Json::Value params = project.Params();
    c.change(params);
    const ExportOutcome outcome = RunExport(params, plugIn);
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_EQ(outcome.msg, c.msg) << c.name;
    EXPECT_EQ(testing_support::ReadBytes(project.output), "old") << c.name;
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::path(project.output).parent_path())) {
      if (e.path() != std::filesystem::path(project.output)) {
        ADD_FAILURE() << c.name << " left " << e.path();
      }
    }
  }
  EXPECT_TRUE(std::filesystem::exists(project.video));
}

TEST(VideoDubbingExport, EmptyOverlappingAndLateClipsAndAnInvertedRange) {
  PlugIn plugIn;
  Project project;
  Json::Value params = project.Params();
  // Overlapping clips mix; one past the end is left out; an inverted range mutes nothing.
  params["input"]["audio"][1]["begin"] = 2300;
  Json::Value late;
  late["audiopath"] = project.clip2;
  late["begin"] = 9000;
  params["input"]["audio"].append(late);
  params["input"]["muffling"][0]["begin"] = 4500;
  params["input"]["muffling"][0]["end"] = 3500;
  ExportOutcome outcome = RunExport(params, plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_GT(BandLevel(project.output, 2.4, 0.5, 3000), -45);
  EXPECT_GT(BandLevel(project.output, 2.4, 0.5, 2000), -45);
  EXPECT_GT(BandLevel(project.output, 3.7, 0.6, 1000), -45);

  params = project.Params();
  params["input"]["audio"] = Json::Value(Json::arrayValue);
  std::filesystem::remove(project.output);
  outcome = RunExport(params, plugIn);
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_LT(BandLevel(project.output, 2.2, 0.6, 3000), -60);
}

TEST(VideoDubbingExport, AFailedHardwareRunIsDoneAgainInSoftware) {
  PlugIn plugIn;
  Project project;
  // An NVIDIA adapter without its driver (as on this machine): the CUDA decoder cannot start.
  SetGpuVendorProbe([] { return std::vector<unsigned>{kVendorNvidia}; });
  Json::Value params = project.Params();
  params["input"]["video"]["videoformat"] = "AVC";
  params["input"]["video"]["vbitrate"] = "800000";
  // Without "hwaccel" in the settings the default brand key turns hardware codecs on.
  const ExportOutcome outcome = RunExport(params, plugIn, "qvdx");
  SetGpuVendorProbe({});
  ASSERT_TRUE(outcome.ok) << outcome.msg;
  EXPECT_EQ(outcome.result["width"].asInt(), 320);
  EXPECT_GT(BandLevel(project.output, 2.2, 0.6, 3000), -45);
}

TEST(VideoDubbingExport, AFullOrReadOnlyOutputFolderIsNamedAsTheReason) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  ASSERT_TRUE(disk.FillUp());
  PlugIn plugIn;
  Project project;
  Json::Value params = project.Params();
  params["output"] = disk.Folder().Utf8("配音.mp4");
  testing_support::LogCapture log;
  const ExportOutcome full = RunExport(params, plugIn);
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.msg, "视频处理失败!");
  EXPECT_EQ(full.result["reason"].asString(), "磁盘空间不足");
  // The log tells a maintainer what the user read.
  EXPECT_EQ(log.Count(L"VideoDubbing failed: 视频处理失败! 磁盘空间不足"), 1);
  // FFmpeg itself ends with 0 after it could not write the end of the file: a cut file must
  // not stand under the output's name as a success.
  EXPECT_FALSE(std::filesystem::exists(params["output"].asString()));

  ASSERT_TRUE(disk.MakeReadOnly());
  const ExportOutcome readOnly = RunExport(params, plugIn);
  EXPECT_FALSE(readOnly.ok);
  EXPECT_EQ(readOnly.result["reason"].asString(), "没有写入输出文件夹的权限") << readOnly.msg;
}

// A clip's volume is the share the editor plays it at: the clip evened out, then at its
// setting, measured against the same clip at 100 on a silent video (the mean level of the
// stretch where it speaks). A clip over 100 is held under full scale, so it is louder than at
// 100 but may not reach its whole share.
TEST(VideoDubbingExport, AClipKeepsItsVolumeAgainstFullVolume) {
  PlugIn plugIn;
  TempFolder folder;
  const std::string video = folder.Utf8("silent.mp4");
  const std::string clip = folder.Utf8("sentence.wav");
  ASSERT_TRUE(testmedia::RunFfmpeg({"-y", "-f", "lavfi", "-i",
                                    "color=c=black:size=160x120:rate=25:duration=5", "-c:v",
                                    "mpeg4", video}));
  // A "sentence": a voice-like tone whose loudness comes and goes three times a second, at
  // about a third of full scale.
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i",
       "aevalsrc=0.3*sin(2*PI*300*t)*(0.55+0.45*sin(2*PI*3*t)):s=44100:d=2.5", clip}));
  const auto exported = [&](int volume) {
    Json::Value params;
    params["fileduration"] = 5000;
    params["output"] = folder.Utf8("out.mp4");
    Json::Value& v = params["input"]["video"];
    v["videopath"] = video;
    v["haveaudio"] = false;
    Json::Value item;
    item["audiopath"] = clip;
    item["begin"] = 1000;
    item["channel"] = 1;
    item["vol"] = volume;
    params["input"]["audio"].append(item);
    // The last export's file goes first: the export never replaces a file under its name.
    std::filesystem::remove(params["output"].asString());
    const ExportOutcome outcome = RunExport(params, plugIn);
    EXPECT_TRUE(outcome.ok) << outcome.msg;
    return Level(params["output"].asString(), 1.2, 2.1, "");
  };
  const double full = exported(100);
  ASSERT_LT(full, 0);
  for (const int volume : {4, 25, 50}) {
    const double share = 20 * std::log10(volume / 100.0);
    EXPECT_NEAR(exported(volume) - full, share, 1.5) << "clip at " << volume;
  }
  const double loud = exported(150) - full;
  EXPECT_GT(loud, 0.5) << "clip at 150";
  EXPECT_LT(loud, 20 * std::log10(1.5) + 1.5) << "clip at 150";
}
