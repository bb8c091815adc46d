#include "media/ProcessingTestSupport.h"

#include "media/ScreenRecordWork.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace processing_test;
using Args = std::vector<std::wstring>;

TEST(ScreenRecord, ArgumentsOfTheRegionAndOptions) {
  const struct {
    const char* json;
    Args args;
  } cases[] = {
      {R"({})", {L"-y", L"-f", L"x11grab", L"-framerate", L"15", L"-i", L":5"}},
      {R"({"fps":25,"cap_pos":"100,50,740,530","draw_mouse":false,"show_region":true})",
       {L"-y", L"-f", L"x11grab", L"-framerate", L"25", L"-show_region", L"1", L"-draw_mouse", L"0",
        L"-grab_x", L"100", L"-grab_y", L"50", L"-video_size", L"640x480", L"-i", L":5"}},
      {R"({"cap_pos":"0,0,1280,720"})",
       {L"-y", L"-f", L"x11grab", L"-framerate", L"15", L"-grab_x", L"0", L"-grab_y", L"0",
        L"-video_size", L"1280x720", L"-i", L":5"}},
      {R"({"cap_pos":"0,0,1280"})", {L"-y", L"-f", L"x11grab", L"-framerate", L"15", L"-i", L":5"}},
      {R"({"cap_pos":"10,0,10,720"})",
       {L"-y", L"-f", L"x11grab", L"-framerate", L"15", L"-i", L":5"}},
      {R"({"cap_pos":"-1,0,100,720"})",
       {L"-y", L"-f", L"x11grab", L"-framerate", L"15", L"-i", L":5"}},
  };
  for (const auto& c : cases) {
    FFMpegFuncTask task(9, "0", "", c.json, [](const std::shared_ptr<FFMpegFuncMsg>&) {});
    EXPECT_EQ(ScreenRecordInputArgs(task, L":5"), c.args) << c.json;
  }
}

// An X server of its own for the test: Xvfb tells the display number once it accepts clients.
class VirtualScreen {
 public:
  VirtualScreen() {
    platform::ChildProcessOptions options;
    options.program = "/usr/bin/Xvfb";
    options.args = {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"};
    if (_server.Start(options) != 0) return;
    // Its warnings share the pipe (other servers running beside it make it say so while it
    // looks for a free number): the display is the line that is a number alone.
    std::string text;
    char buffer[256];
    for (;;) {
      for (std::size_t end; (end = text.find('\n')) != std::string::npos; text.erase(0, end + 1)) {
        const std::string line = text.substr(0, end);
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
          _display = ":" + line;
          return;
        }
      }
      std::size_t count = 0;
      if (_server.Read(buffer, sizeof buffer, count, std::chrono::seconds(60)) !=
          platform::ChildProcess::kData) {
        return;
      }
      text.append(buffer, count);
    }
  }
  const std::string& Display() const { return _display; }

 private:
  platform::ChildProcess _server;  // killed with the object
  std::string _display;
};

TEST(ScreenRecord, RecordsUntilStoppedAndKeepsAPlayableFile) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualScreen screen;
  ASSERT_FALSE(screen.Display().empty());
  testing_support::ScopedEnv display("DISPLAY", screen.Display());
  PlugIn plugIn;
  TempFolder out;
  RegisterMediaWorkFunctions();
  Json::Value params;
  params["ffmpegpath"] = plugIn.Path();
  params["output"] = out.Utf8("rec.mp4");
  params["fps"] = 10;
  params["cap_pos"] = "10,20,170,140";
  std::vector<std::shared_ptr<FFMpegFuncMsg>> messages;
  auto task = std::make_shared<FFMpegFuncTask>(
      9, "0", "", JsonToString(params),
      [&](const std::shared_ptr<FFMpegFuncMsg>& m) { messages.push_back(m); });
  std::thread worker([task] {
    TaskContext context;
    task->Run(&context);
  });
  // The client makes the staging file; FFmpeg writes the file's head into it once the screen
  // is open. A still screen compresses to a few bytes, so the size says nothing of the frames.
  // The recording then runs for its length.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  const auto headWritten = [&] {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(out.path(), error)) {
      if (entry.is_regular_file(error) && entry.file_size(error) > 0) return true;
    }
    return false;
  };
  bool writing = false;
  while (!writing && std::chrono::steady_clock::now() < bound) {
    writing = headWritten();
    if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The length of the recording, not a wait for something.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  task->quitRequested = true;
  worker.join();
  ASSERT_TRUE(writing);
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_TRUE(messages[0]->isSuccess) << messages[0]->msg;
  const Probe probe = ProbeFile(out.Utf8("rec.mp4"));
  EXPECT_EQ(probe.videoStreams, 1);
  EXPECT_EQ(probe.width, 160);
  EXPECT_EQ(probe.height, 120);
  // Frames kept coming after the first until the stop: how many depends on how busy the
  // machine was, more than one does not.
  EXPECT_GT(probe.videoFrames, 1);
  EXPECT_GT(probe.duration, 0.0);
  EXPECT_EQ(Names(out.path()), std::vector<std::string>{"rec.mp4"});
}

TEST(ScreenRecord, RefusalsNameTheirCause) {
  PlugIn plugIn;
  TempFolder out;
  const struct {
    const char* name;
    const char* display;
    std::string json;
    const char* msg;
  } cases[] = {
      {"no X display", "", R"({"output":"OUT"})", "没有可录制的屏幕!"},
      {"one window by title", ":99", R"({"output":"OUT","capwindows":true,"title":"a"})",
       "不支持录制单个窗口!"},
      {"no output", ":99", R"({})", "输出文件路径不能为空!"},
      {"a display nobody serves", ":98765", R"({"output":"OUT"})", "屏幕录制失败!"},
  };
  for (const auto& c : cases) {
    testing_support::ScopedEnv display("DISPLAY", c.display);
    std::string json = c.json;
    if (const auto at = json.find("OUT"); at != std::string::npos) {
      json.replace(at, 3, out.Utf8("r.mp4"));
    }
    Json::Value params;
    ParseJson(json, params);
    const Outcome outcome = RunJob(9, params, plugIn);
    EXPECT_FALSE(outcome.Final().isSuccess) << c.name;
    EXPECT_EQ(outcome.Final().msg, c.msg) << c.name;
    EXPECT_EQ(Names(out.path()), std::vector<std::string>()) << c.name;
  }
}

}  // namespace
