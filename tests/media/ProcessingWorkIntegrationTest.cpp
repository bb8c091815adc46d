/*
 * Runs media jobs end to end with the real FFmpeg and looks at what they leave on disk. A test
 * fills a JSON object, passes it with a job type number to RunJob, and judges the final message
 * first, then the output through ffprobe, file sizes or decoded pixels, and the names left in the
 * folder. The input clips are made by FFmpeg on first use and shared by the tests, so a test that
 * puts an input at risk works on a copy. Outputs go to a folder that belongs to one test alone,
 * which is why whole folder listings can be compared.
 */
#include "media/ProcessingTestSupport.h"
#include "support/SmallMount.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace processing_test;

// Media made once: pictures and sounds whose sizes, rates and sample formats differ.
struct Fixtures {
  std::string black;  // 160x120, 25 fps, 2 s, black, AAC stereo 44.1 kHz
  std::string bars;   // 160x120, 30 fps, 1 s, test pattern, PCM mono 48 kHz (MKV)
  std::string wide;   // 320x180, 25 fps, 1 s, AAC stereo 44.1 kHz
  std::string red;    // 20x10 red PNG
  std::string anim;   // 20x10 animated GIF of 0.5 s, looping
  std::string mute;   // 160x120, 25 fps, 1 s, no sound
  std::string notImage;
};

// The static local is filled by the first call and kept for the life of the process, so FFmpeg
// makes the clips once however many tests run. The reference handed out is const and the files are
// shared: a job must not be given one of these paths as its output.
const Fixtures& Media() {
  static const Fixtures f = [] {
    Fixtures m;
    const std::string dir = testmedia::Media().folder;
    m.black = dir + "black2s.mp4";
    m.bars = dir + "bars30.mkv";
    m.wide = dir + "wide.mp4";
    m.red = dir + "red.png";
    m.anim = dir + "anim.gif";
    m.mute = dir + "mute.mp4";
    // The sine source gives one channel, so -ac 2 is what makes the sound stereo. The black
    // picture matters to the watermark tests, where a light or red pixel can then only come from
    // what was drawn.
    testmedia::RunFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=160x120:r=25:d=2", "-f", "lavfi",
                          "-i", "sine=duration=2:sample_rate=44100", "-ac", "2", "-c:v", "mpeg4",
                          "-q:v", "2", "-c:a", "aac", "-shortest", m.black});
    // Same picture size as the black clip but another rate, length, container and sound format, so
    // it can be stacked beside that clip while still making a merge convert its streams.
    testmedia::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30:duration=1", "-f",
                          "lavfi", "-i", "sine=duration=1:sample_rate=48000", "-c:v", "mpeg4",
                          "-c:a", "pcm_s16le", "-shortest", m.bars});
    testmedia::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-f",
                          "lavfi", "-i", "sine=duration=1:sample_rate=44100", "-ac", "2", "-c:v",
                          "mpeg4", "-c:a", "aac", "-shortest", m.wide});
    // The colour source has no end of its own; -frames:v 1 is what stops FFmpeg here.
    testmedia::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=20x10", "-frames:v", "1", m.red});
    // Half a second at 10 frames a second is 5 frames, and -loop 0 tells GIF players to repeat
    // them for ever. As a watermark it therefore outlasts any video.
    testmedia::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=20x10:rate=10:duration=0.5", "-loop", "0", m.anim});
    testmedia::RunFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-c:v", "mpeg4", m.mute});
    // A picture by its name only: it passes a test for existence and fails when something tries to
    // decode it.
    m.notImage = testmedia::WriteFile("fake.png", "this is not a picture");
    return m;
  }();
  return f;
}

// googletest builds a new object for every test, so the plug-in and the output folder are never
// shared between tests and a name used in one cannot collide with the same name in another.
class ProcessingWork : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running. With an empty folder the fixture
  // paths would be bare file names, read against whatever the current folder is.
  void SetUp() override { ASSERT_FALSE(testmedia::Media().folder.empty()); }
  std::string Out(const std::string& name) const { return _out.Utf8(name); }
  PlugIn _plugIn;
  TempFolder _out;
};

// Each row runs on the black clip of 2 s, 160x120, with sound, so the expected numbers follow from
// that clip and the row's extra parameters.
TEST_F(ProcessingWork, ConversionsWriteTheStreamsTheirTypeAsksFor) {
  const struct {
    const char* name;
    int type;
    // Null stands for no parameters beyond input and output.
    Json::Value extra;
    const char* file;
    int video;
    int audio;
    double duration;
    // 0 leaves the width unchecked, for an output without a picture.
    int width;
  } cases[] = {
      {"video to audio", 6, Json::Value(), "a.mp3", 0, 1, 2.0, 0},
      {"remove audio", 5, Json::Value(), "v.mp4", 1, 0, 2.0, 160},
      {"cut and scale", 3,
       [] {
         // Positions and lengths are in milliseconds: 1000 from 500 on gives the expected 1.0 s,
         // well inside the 2 s clip. The size doubles 160 to the expected width of 320.
         Json::Value v;
         v["beginpos"] = 500;
         v["duration"] = 1000;
         v["size"] = "320x240";
         return v;
       }(),
       "cut.mp4", 1, 1, 1.0, 320},
      {"double speed without sound", 3,
       [] {
         // Twice the speed turns 2 s into 1 s. Only the picture's speed is given, and the expected
         // result has no audio stream.
         Json::Value v;
         v["vspeed"] = 2;
         return v;
       }(),
       "fast.mp4", 1, 0, 1.0, 160},
      {"gif", 13, Json::Value(), "a.gif", 1, 0, 2.0, 160},
      // One picture: an image has no duration.
      {"video to image", 12, Json::Value(), "frame.jpg", 1, 0, 0.0, 160},
      // The looping picture ends with the video, whose sound stays.
      {"animated watermark", 3,
       [] {
         // Indexing a null Json::Value creates what is named, so this one line makes the array,
         // its first object and the key.
         Json::Value v;
         v["overlay"][0]["watermarkimage"] = Media().anim;
         return v;
       }(),
       "gifmark.mp4", 1, 1, 2.0, 160},
  };
  for (const auto& c : cases) {
    // The row is const, so the job's own keys go into a copy.
    Json::Value params = c.extra.isNull() ? Json::Value(Json::objectValue) : c.extra;
    params["input"] = Media().black;
    params["output"] = Out(c.file);
    const Outcome outcome = RunJob(c.type, params, _plugIn);
    // Fatal, because probing an output that was never written would only add misleading failures
    // after the real one.
    ASSERT_TRUE(outcome.Final().isSuccess) << c.name << ": " << outcome.Final().msg;
    const Probe probe = ProbeFile(Out(c.file));
    EXPECT_EQ(probe.videoStreams, c.video) << c.name;
    EXPECT_EQ(probe.audioStreams, c.audio) << c.name;
    // The tolerance leaves room for whole frames and codec padding. When ffprobe gives no
    // duration, as it may for a still picture, ProbeFile reports 0, which is what the JPEG row
    // expects.
    EXPECT_NEAR(probe.duration, c.duration, 0.15) << c.name;
    if (c.width > 0) {
      EXPECT_EQ(probe.width, c.width) << c.name;
    }
    EXPECT_EQ(outcome.Final().result["file"].asString(), Out(c.file)) << c.name;
  }
  // Nothing but the outputs: no staging names, no temporary folder.
  EXPECT_EQ(Names(_out.path()), (std::vector<std::string>{"a.gif", "a.mp3", "cut.mp4", "fast.mp4",
                                                          "frame.jpg", "gifmark.mp4", "v.mp4"}));
}

// A name is free when it is handed out; a file put under it while the job waited in the task
// list is somebody else's and keeps its bytes, whatever the job: the output takes the next
// free name, as it does when the file comes while the job runs.
TEST_F(ProcessingWork, AFileUnderAQueuedJobsNameStays) {
  // Builds a parameter object in one expression so that a table row can hold it. A key given twice
  // would keep its last value.
  const auto with = [](std::initializer_list<std::pair<const char*, Json::Value>> values) {
    Json::Value params(Json::objectValue);
    for (const auto& [key, value] : values) params[key] = value;
    return params;
  };
  Json::Value two;
  for (const std::string& input : {Media().black, Media().wide}) {
    Json::Value file;
    file["file"] = input;
    file["width"] = 160;
    file["height"] = 120;
    two.append(file);
  }
  Json::Value pictures;
  pictures.append(Media().red);
  pictures.append(Media().red);
  // The free name is made by putting a number before the extension: with a.mp3 taken the job
  // writes a(2).mp3. In a series the shot's own index comes first, so output "x" gives x(0).jpg
  // for the first shot, and when that is taken, x(0)(2).jpg.
  const struct {
    const char* name;
    int type;
    Json::Value params;
    const char* output;   // the job's "output"
    const char* taken;    // put there while it waited
    const char* written;  // where the job's file goes
  } cases[] = {
      {"video to audio", 6, with({{"input", Media().black}}), "a.mp3", "a.mp3", "a(2).mp3"},
      {"video to image", 12, with({{"input", Media().black}}), "f.jpg", "f.jpg", "f(2).jpg"},
      {"one screenshot", 8, with({{"input", Media().black}}), "s.jpg", "s.jpg", "s(2).jpg"},
      {"a series of screenshots", 8,
       with({{"input", Media().black}, {"count", 2}, {"interval", 500}}), "x", "x(0).jpg",
       "x(0)(2).jpg"},
      {"a merge", 17, with({{"input", two}, {"size", "160x120"}}), "m.mp4", "m.mp4", "m(2).mp4"},
      {"videos side by side", 18, with({{"input", Json::Value(Json::arrayValue)}}), "t.mp4",
       "t.mp4", "t(2).mp4"},
      {"a long picture", 20,
       with({{"input", pictures}, {"longimagewidth", 20}, {"longimageheight", 20}}), "l.png",
       "l.png", "l(2).png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json::Value params = c.params;
    // The row holds only an empty array; the two clips are added to the copy here. Both are
    // 160x120, as stacking side by side needs equal heights.
    if (c.type == 18) {
      params["input"].append(Media().black);
      params["input"].append(Media().bars);
    }
    params["output"] = Out(c.output);
    // Written after the output name is settled and before the job runs, which is the moment the
    // test is about.
    testing_support::WriteBytes(Out(c.taken), "somebody's");
    const Outcome outcome = RunJob(c.type, params, _plugIn);
    ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
    // Compares the content, not just the presence: a job that overwrote the file would leave the
    // name in place.
    EXPECT_EQ(testing_support::ReadBytes(Out(c.taken)), "somebody's");
    // A series reports an array of files, the other jobs a single string. For the series only the
    // first shot is compared, the one whose name was taken.
    const Json::Value& file = outcome.Final().result["file"];
    EXPECT_EQ(file.isArray() ? file[0].asString() : file.asString(), Out(c.written));
    EXPECT_GT(std::filesystem::file_size(Out(c.written)), 0u);
  }
}

// Every row writes to the same name in the same folder. That works because each failure must leave
// the folder empty, staging files included, so a leftover from one row would show at once.
TEST_F(ProcessingWork, AFailedRunLeavesNoOutputAndNamesTheCause) {
  const struct {
    const char* name;
    int type;
    Json::Value params;
    const char* msg;
  } cases[] = {
      {"no input", 3,
       [] {
         Json::Value v;
         v["input"] = "/nonexistent/a.mp4";
         return v;
       }(),
       "输入文件不存在!"},
      {"codec FFmpeg does not know", 3,
       [] {
         Json::Value v;
         // A well-formed value, so it is not refused as a parameter; the job fails with the
         // general message instead.
         v["vcodec"] = "nosuchcodec";
         return v;
       }(),
       "视频处理失败!"},
      {"option value with a blank", 3,
       [] {
         Json::Value v;
         // The blanks would make one value look like several arguments. The message names the
         // parameter, unlike the general failure of the row above.
         v["vcodec"] = "copy -f image2";
         return v;
       }(),
       "参数 vcodec 的值无效!"},
      {"watermark that is not a picture", 3,
       [] {
         Json::Value v;
         // The file exists but cannot be decoded, and must be told apart from the missing file in
         // the next row.
         v["overlay"][0]["watermarkimage"] = Media().notImage;
         return v;
       }(),
       "水印图片无法识别!"},
      {"watermark that is missing", 3,
       [] {
         Json::Value v;
         v["overlay"][0]["watermarkimage"] = "/nonexistent/w.png";
         return v;
       }(),
       "水印图片不存在!"},
  };
  for (const auto& c : cases) {
    Json::Value params = c.params;
    // Only the first row brings an input of its own. The others get a good one, so that the row's
    // one bad value is the only possible cause.
    if (!params.isMember("input")) params["input"] = Media().black;
    params["output"] = Out("bad.mp4");
    const Outcome outcome = RunJob(c.type, params, _plugIn);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    EXPECT_EQ(Names(_out.path()), std::vector<std::string>()) << c.name;
  }
}

// Every file the job reads counts as an input: the video, the watermark picture, the subtitles.
TEST_F(ProcessingWork, VideoToAudioFailuresSayWhy) {
  // The clip has no audio stream, so there is nothing to extract. The cause is read from
  // result["reason"], apart from the message in msg.
  Json::Value silent;
  silent["input"] = Media().mute;
  silent["output"] = Out("无声.mp3");
  const Outcome noSound = RunJob(6, silent, _plugIn);
  EXPECT_FALSE(noSound.Final().isSuccess);
  EXPECT_EQ(noSound.Final().result["reason"].asString(), "视频中没有音轨");

  // A small file system of the test's own lets it run out of space and turn read-only without
  // touching the real disk. Where it cannot be mounted the test ends here as skipped, after the
  // check above has already counted.
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  // Filled before it is made read-only, since nothing more could be written afterwards.
  ASSERT_TRUE(disk.FillUp());
  Json::Value params;
  params["input"] = Media().black;
  params["output"] = disk.Folder().Utf8("满.mp3");
  const Outcome full = RunJob(6, params, _plugIn);
  EXPECT_FALSE(full.Final().isSuccess);
  EXPECT_EQ(full.Final().result["reason"].asString(), "磁盘空间不足");
  // Running out of space must not leave a truncated file under the output name.
  EXPECT_FALSE(std::filesystem::exists(params["output"].asString()));
  ASSERT_TRUE(disk.MakeReadOnly());
  // The same job on the same disk, which is still full: now the missing permission is the reason
  // given, not the space.
  const Outcome readOnly = RunJob(6, params, _plugIn);
  EXPECT_FALSE(readOnly.Final().isSuccess);
  EXPECT_EQ(readOnly.Final().result["reason"].asString(), "没有写入输出文件夹的权限");
  // The page's own sub-folder, not made yet when the folder became read-only.
  params["output"] = disk.Folder().Utf8("视频转音频/只读.mp3");
  // Here the job fails at making the folder rather than the file, and the user must be told the
  // same reason.
  const Outcome noSubFolder = RunJob(6, params, _plugIn);
  EXPECT_FALSE(noSubFolder.Final().isSuccess);
  EXPECT_EQ(noSubFolder.Final().result["reason"].asString(), "没有写入输出文件夹的权限");
}

// The video, the watermark picture and the subtitles are copied or written into the test's own
// folder first, so a job that did overwrite its input would not spoil the shared clips for later
// tests.
TEST_F(ProcessingWork, AnOutputThatIsOneOfTheInputsIsRefusedAndKept) {
  const std::string video = Out("keep.mp4");
  const std::string picture = Out("keep.png");
  const std::string subtitles = Out("keep.ass");
  // A header without any dialogue is enough, because the job has to be refused before subtitles
  // matter.
  _out.Write("keep.ass", "[Script Info]\nScriptType: v4.00+\n");
  std::filesystem::copy_file(Media().black, video);
  std::filesystem::copy_file(Media().red, picture);
  const struct {
    const char* name;
    std::string kept;
    Json::Value extra;
  } cases[] = {
      {"the video", video, Json::Value(Json::objectValue)},
      {"the watermark picture", picture,
       [&] {
         Json::Value v;
         v["overlay"][0]["watermarkimage"] = picture;
         return v;
       }()},
      {"the subtitle file", subtitles,
       [&] {
         Json::Value v;
         v["subtitlefile"] = subtitles;
         return v;
       }()},
  };
  for (const auto& c : cases) {
    // Taken before the run, so that a file emptied or rewritten by the job is noticed afterwards.
    const auto size = std::filesystem::file_size(c.kept);
    Json::Value params = c.extra;
    // The input is the video in every row; what varies is which of the job's files the output path
    // points at.
    params["input"] = video;
    params["output"] = c.kept;
    const Outcome outcome = RunJob(3, params, _plugIn);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, "输出文件不能与输入文件相同!") << c.name;
    // Fatal because file_size without an error code throws when the file is gone.
    ASSERT_TRUE(std::filesystem::exists(c.kept)) << c.name;
    EXPECT_EQ(std::filesystem::file_size(c.kept), size) << c.name;
  }
  // In the later rows the compared file is the picture or the subtitles, so the video is checked
  // once more against the clip it was copied from.
  EXPECT_EQ(std::filesystem::file_size(video), std::filesystem::file_size(Media().black));
}

// A relative output is read against the program's folder, as a relative input is; nothing is
// left beside the input.
TEST_F(ProcessingWork, ARelativeOutputIsWrittenAgainstTheProgramsFolder) {
  // Input and working folder are kept apart so that the listings below can tell which of them the
  // job wrote to.
  std::filesystem::create_directories(_out.path() / "in");
  std::filesystem::create_directories(_out.path() / "here");
  std::filesystem::copy_file(Media().black, _out.path() / "in" / "black.mp4");
  Json::Value params;
  params["input"] = Out("in/black.mp4");
  // The folder "rel" does not exist yet; the job has to create it.
  params["output"] = "rel/a.mp3";
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process. It is changed only around the run and put
  // back before the first ASSERT, which could otherwise leave the test early and hand the wrong
  // folder to later tests.
  std::filesystem::current_path(_out.path() / "here");
  const Outcome outcome = RunJob(6, params, _plugIn);
  std::filesystem::current_path(before);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  // The result gives the full path, which stays usable after the current folder has changed back.
  EXPECT_EQ(outcome.Final().result["file"].asString(), Out("here/rel/a.mp3"));
  EXPECT_EQ(ProbeFile(Out("here/rel/a.mp3")).audioStreams, 1);
  EXPECT_EQ(Names(_out.path() / "in"), std::vector<std::string>{"black.mp4"});
  EXPECT_EQ(Names(_out.path() / "here"), std::vector<std::string>{"rel"});
  EXPECT_EQ(Names(_out.path() / "here" / "rel"), std::vector<std::string>{"a.mp3"});
}

// Text that would break a filter graph, and Chinese, is drawn as text; the picture lands where
// its position says.
TEST_F(ProcessingWork, WatermarksAreDrawnWhereTheyAreAsked) {
  Json::Value params;
  params["input"] = Media().black;
  params["output"] = Out("marked.mkv");
  // A lossless codec, so that the pixels read below are the ones drawn, without blur or colour
  // drift from compression.
  params["vcodec"] = "ffv1";
  // Wide enough that the whole text fits and a mirrored copy would land on dark pixels.
  params["size"] = "640x120";
  // Colon, comma, quotes and percent sign all have a meaning in FFmpeg's filter syntax. If the
  // text were passed on unescaped, ",hflip" could end the text filter and flip the frame, which
  // the search for mirrored pixels would show.
  params["drawtext"][0]["text"] = "a:b,hflip 'q' 100% 水印";
  params["drawtext"][0]["x"] = 4;
  params["drawtext"][0]["y"] = 4;
  params["drawtext"][0]["fontsize"] = 24;
  params["drawtext"][0]["fontcolor"] = 0xffffff;
  params["overlay"][0]["watermarkimage"] = Media().red;
  // A negative position counts from the far edge. The 40x20 picture then ends 10 pixels before the
  // right and bottom edges: x from 590 to 629 and y from 90 to 109 in a 640x120 frame.
  params["overlay"][0]["x"] = -10;
  params["overlay"][0]["y"] = -10;
  params["overlay"][0]["width"] = 40;
  params["overlay"][0]["height"] = 20;
  const Outcome outcome = RunJob(3, params, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  const CxImage frame = FrameAt(Out("marked.mkv"), "1", _out);
  // Fatal, since the pixel positions below are only valid in a frame of this width.
  ASSERT_EQ(frame.GetWidth(), 640);
  // The picture, resized to 40x20, 10 pixels from the right and bottom edges.
  EXPECT_TRUE(IsNear(PixelAt(frame, 640 - 10 - 20, 120 - 10 - 10), 255, 0, 0));
  // The points (589, 100) and (610, 89) lie one pixel left of the picture and one above it, so a
  // shift or a wrong size by a single pixel fails here.
  EXPECT_TRUE(IsNear(PixelAt(frame, 640 - 10 - 41, 120 - 10 - 10), 0, 0, 0));
  EXPECT_TRUE(IsNear(PixelAt(frame, 640 - 10 - 20, 120 - 10 - 21), 0, 0, 0));
  // The text at the top left: light pixels there, none in the mirrored place a flip would use.
  int lit = 0;
  // Column x is paired with 639 - x, so the loop over the left 320 columns covers the right half
  // as well. Only the top 40 rows are read, which stay clear of the red picture starting at row
  // 90.
  int litMirrored = 0;
  int rightmost = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (qGray(PixelAt(frame, x, y)) > 128) {
        ++lit;
        rightmost = std::max(rightmost, x);
      }
      // The comparison adds 1 or 0.
      litMirrored += qGray(PixelAt(frame, 639 - x, y)) > 128;
    }
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(litMirrored, 0);
  // The whole line was drawn, the Chinese at its end included.
  EXPECT_GT(rightmost, 200);
  // The frame stays the one input: no second text filter and no flip.
  EXPECT_EQ(Names(_out.path()), (std::vector<std::string>{"frame-1.png", "marked.mkv"}));
}

// A family this system does not have (the Windows names the pages offer) must not turn Chinese
// into empty boxes: the text comes out as a CJK face draws it.
TEST_F(ProcessingWork, ChineseTextInAFamilyThisSystemLacksIsDrawnWithACjkFace) {
  // Runs one job with the text in the given family and returns the frame at 1 s. The picture is in
  // memory and returned by value, so it outlives the temporary folder it was loaded from.
  const auto draw = [this](const std::string& family, const std::string& name) {
    Json::Value params;
    params["input"] = Media().black;
    params["output"] = Out(name + ".mkv");
    // Lossless, so that two frames with the same glyphs can be compared pixel for pixel.
    params["vcodec"] = "ffv1";
    params["size"] = "320x80";
    params["drawtext"][0]["text"] = "水印文字";
    params["drawtext"][0]["fontname"] = family;
    params["drawtext"][0]["fontsize"] = 40;
    params["drawtext"][0]["fontcolor"] = 0xffffff;
    const Outcome outcome = RunJob(3, params, _plugIn);
    EXPECT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
    TempFolder frames;
    return FrameAt(Out(name + ".mkv"), "1", frames).Image();
  };
  // Drawn with a CJK family by its own name; this frame is the measure for the families asked for
  // below.
  const QImage reference = draw("Noto Sans CJK SC", "reference");
  ASSERT_EQ(reference.width(), 320);
  int lit = 0;
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) lit += qGray(reference.pixel(x, y)) > 128;
  }
  // Without this check a reference that came out blank would match any other blank frame.
  ASSERT_GT(lit, 200);
  for (const char* family : {"微软雅黑", "Arial"}) {
    EXPECT_EQ(draw(family, "asked"), reference) << family;
  }
}

TEST_F(ProcessingWork, ScreenshotsOfOneTimeAndOfASeries) {
  Json::Value one;
  one["input"] = Media().black;
  // FFmpeg's image writer reads %d in a file name as a place for a frame number. The name is the
  // user's and has to come back unchanged.
  one["output"] = Out("shot %d.jpg");
  one["beginpos"] = 500;
  Outcome outcome = RunJob(8, one, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  EXPECT_EQ(outcome.Final().result["file"].asString(), Out("shot %d.jpg"));
  // The size of the shot itself, not of the cover.
  EXPECT_EQ(outcome.Final().result["realwidth"].asInt(), 160);
  EXPECT_EQ(outcome.Final().result["realheight"].asInt(), 120);
  CxImage cover;
  ASSERT_TRUE(cover.Load(platform::Utf8ToWideString(outcome.Final().result["cover"].asString())));
  // The cover is 300 wide and keeps the 4:3 shape of 160x120: 300 * 120 / 160 = 225.
  EXPECT_EQ(cover.GetWidth(), 300);
  EXPECT_EQ(cover.GetHeight(), 225);

  Json::Value late = one;
  late["output"] = Out("late.jpg");
  // 10 s into a clip of 2 s there is no frame to take. That must count as a failure, with no file
  // left behind.
  late["beginpos"] = 10000;
  outcome = RunJob(8, late, _plugIn);
  EXPECT_FALSE(outcome.Final().isSuccess);
  EXPECT_EQ(outcome.Final().msg, "视频截图失败！");
  EXPECT_FALSE(std::filesystem::exists(Out("late.jpg")));

  Json::Value series;
  series["input"] = Media().black;
  // For a series the output is only the stem: the index, counted from 0, and the extension for
  // icodec are added, so three shots end with s(2).png.
  series["output"] = Out("s");
  series["count"] = 3;
  // Shots at 100, 800 and 1500 ms, all inside the 2 s clip.
  series["interval"] = 700;
  series["beginpos"] = 100;
  series["icodec"] = "png";
  outcome = RunJob(8, series, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  // Fatal, because the third entry is read next.
  ASSERT_EQ(outcome.Final().result["file"].size(), 3u);
  EXPECT_EQ(outcome.Final().result["file"][2].asString(), Out("s(2).png"));
  EXPECT_TRUE(std::filesystem::exists(Out("s(2).png")));

  // More than one shot with no time between them is refused with a message that names both
  // parameters.
  series["interval"] = 0;
  outcome = RunJob(8, series, _plugIn);
  EXPECT_EQ(outcome.Final().msg, "count大于1时interval必须大于1!");
}

TEST_F(ProcessingWork, StackingSideBySideAndItsSizeRule) {
  Json::Value params;
  params["input"][0] = Media().black;
  params["input"][1] = Media().bars;
  params["output"] = Out("stack.mp4");
  Outcome outcome = RunJob(18, params, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  Probe probe = ProbeFile(Out("stack.mp4"));
  // Two widths of 160 side by side make 320, and the height stays 120.
  EXPECT_EQ(probe.width, 320);
  EXPECT_EQ(probe.height, 120);
  // At the first input's 25 frames a second, however the second one's rate differs.
  EXPECT_NEAR(probe.duration, 2.0, 0.2);
  // 2 s at 25 frames a second are 50 frames. At the second input's 30 there would be 60, well
  // outside the tolerance.
  EXPECT_NEAR(probe.videoFrames, 50, 3);
  EXPECT_FALSE(outcome.Progress().empty());

  // 1 puts the videos above each other, so the heights add up: 120 + 120 = 240.
  params["mergedirection"] = 1;
  params["output"] = Out("vstack.mp4");
  outcome = RunJob(18, params, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  EXPECT_EQ(ProbeFile(Out("vstack.mp4")).height, 240);

  // "size" scales the first input before it is stacked: 160x120 brought to 240x180 meets the
  // 320x180 input side by side.
  params["input"][1] = Media().wide;
  params["mergedirection"] = 0;
  params["size"] = "240x180";
  params["output"] = Out("sized.mp4");
  outcome = RunJob(18, params, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  probe = ProbeFile(Out("sized.mp4"));
  // 240 of the scaled first input plus 320 of the second, at their common height of 180.
  EXPECT_EQ(probe.width, 560);
  EXPECT_EQ(probe.height, 180);

  const struct {
    const char* name;
    Json::Value input;
    int direction;
    const char* msg;
    // With this default a row can leave the size out.
    const char* size = "";
  } refused[] = {
      {"one input",
       [] {
         Json::Value v;
         v[0] = Media().black;
         return v;
       }(),
       0, "input应该是大于1个的数组!"},
      {"a number for a path",
       [] {
         Json::Value v;
         v[0] = Media().black;
         // A value that is not a string is reported like a path that does not exist.
         v[1] = 7;
         return v;
       }(),
       0, "输入文件不存在!"},
      {"different widths above each other",
       [] {
         Json::Value v;
         v[0] = Media().black;
         v[1] = Media().wide;
         return v;
       }(),
       1, "上下拼接的视频宽度必须相同!"},
      {"different heights side by side",
       [] {
         Json::Value v;
         v[0] = Media().black;
         v[1] = Media().wide;
         return v;
       }(),
       0, "左右拼接的视频高度必须相同!"},
      {"equal heights until the size scales the first",
       [] {
         // Both clips are 120 high, but the size brings the first to 240 before they meet. The
         // heights are therefore compared after scaling, not as the files have them.
         Json::Value v;
         v[0] = Media().black;
         v[1] = Media().bars;
         return v;
       }(),
       0, "左右拼接的视频高度必须相同!", "320x240"},
  };
  for (const auto& c : refused) {
    Json::Value bad;
    bad["input"] = c.input;
    bad["mergedirection"] = c.direction;
    // An unset size is left out of the parameters altogether instead of being sent as an empty
    // string.
    if (*c.size != '\0') bad["size"] = c.size;
    bad["output"] = Out("refused.mp4");
    outcome = RunJob(18, bad, _plugIn);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Out("refused.mp4"))) << c.name;
  }
}

// Inputs of different sizes, rates and sample formats, into a folder whose name holds a quote.
TEST_F(ProcessingWork, MergingJoinsInputsOfEveryKindAtTheTargetSize) {
  // The folder does not exist beforehand, and the quote in its name would end a quoted path early
  // wherever one is handed to FFmpeg unescaped.
  const std::string output = Out("it's merged/m.mp4");
  Json::Value params;
  params["output"] = output;
  params["size"] = "320x240";
  params["vol"] = "256";
  const std::string inputs[] = {Media().black, Media().bars, Media().wide};
  // The true sizes of the inputs, in the same order. The third has another shape than the target,
  // 16:9 against 4:3.
  const int sizes[][2] = {{160, 120}, {160, 120}, {320, 180}};
  for (int i = 0; i < 3; ++i) {
    params["input"][i]["file"] = inputs[i];
    params["input"][i]["width"] = sizes[i][0];
    params["input"][i]["height"] = sizes[i][1];
  }
  Outcome outcome = RunJob(17, params, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  const Probe probe = ProbeFile(output);
  EXPECT_EQ(probe.width, 320);
  EXPECT_EQ(probe.height, 240);
  EXPECT_EQ(probe.audioStreams, 1);
  // The parts follow one another: 2 + 1 + 1 = 4 s.
  EXPECT_NEAR(probe.duration, 4.0, 0.3);
  // Progress over several inputs must stay a percentage of the whole job and not run past 100 as
  // parts are added up.
  for (const int value : outcome.Progress()) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 100);
  }
  // No list, part or staging file may remain beside the merged video.
  EXPECT_EQ(Names(_out.path() / "it's merged"), std::vector<std::string>{"m.mp4"});

  // Picture and sound are sped up together, so the 4 s of the same three inputs become 2 s.
  params["vspeed"] = 2;
  params["aspeed"] = 2;
  params["output"] = Out("fast.mp4");
  outcome = RunJob(17, params, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  EXPECT_NEAR(ProbeFile(Out("fast.mp4")).duration, 2.0, 0.3);

  // A first part without sound is silent for its length; the next part's sound follows it.
  Json::Value silentFirst;
  // 1 s without an audio stream, then 2 s with a tone: 3 s that still need one audio stream from
  // start to end.
  silentFirst["output"] = Out("silent first.mp4");
  silentFirst["size"] = "160x120";
  silentFirst["input"][0]["file"] = Media().mute;
  silentFirst["input"][1]["file"] = Media().black;
  for (Json::Value& input : silentFirst["input"]) {
    input["width"] = 160;
    input["height"] = 120;
  }
  outcome = RunJob(17, silentFirst, _plugIn);
  ASSERT_TRUE(outcome.Final().isSuccess) << outcome.Final().msg;
  const Probe joined = ProbeFile(Out("silent first.mp4"));
  EXPECT_EQ(joined.audioStreams, 1);
  EXPECT_NEAR(joined.duration, 3.0, 0.3);
  // The windows keep clear of the join at 1 s: 0.1 to 0.8 s must be silent, 1.3 to 2.7 s must
  // carry the tone. MeanVolume gives -1000 when it measures nothing, which would pass as silence,
  // so the audio stream is counted first.
  EXPECT_LT(MeanVolume(Out("silent first.mp4"), 0.1, 0.7), -80);
  EXPECT_GT(MeanVolume(Out("silent first.mp4"), 1.3, 1.4), -40);

  // A row replaces one key of parameters that have just worked, so the replaced value is the cause
  // of the refusal.
  const struct {
    const char* name;
    const char* key;
    Json::Value value;
    const char* msg;
  } refused[] = {
      {"no size", "size", "", "请设置输出视频分辨率!"},
      {"bad size", "size", "320x0", "设置的输出视频分辨率不正确!"},
      {"missing input", "input",
       [] {
         Json::Value v;
         v[0]["file"] = Media().black;
         v[1]["file"] = "/nonexistent.mp4";
         return v;
       }(),
       "输入文件不存在!"},
      {"not an image", "input",
       [] {
         Json::Value v;
         v[0]["file"] = Media().black;
         // The file exists, so it gets past the check for missing inputs and the merge itself
         // fails, with the general message.
         v[1]["file"] = Media().notImage;
         return v;
       }(),
       "合并视频失败!"},
  };
  for (const auto& c : refused) {
    Json::Value bad = params;
    bad[c.key] = c.value;
    bad["output"] = Out("bad/m.mp4");
    outcome = RunJob(17, bad, _plugIn);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    // Names returns an empty list for a folder that does not exist, so this holds whether or not
    // the job had made the folder before it failed.
    EXPECT_EQ(Names(_out.path() / "bad"), std::vector<std::string>()) << c.name;
  }
}

}  // namespace
