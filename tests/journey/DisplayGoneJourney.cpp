// The display goes away under a client that is converting (a remote session that drops, a
// display server that restarts, a log-out that ends the server before the programs): the client
// ends as it does when the session asks it to stop, not as a crash.
#include "journey/JourneyFixture.h"

#include <thread>

namespace journey {
namespace {

// The client's documented code for this ending (see the README).
constexpr int kExitDisplayGone = 3;

// Every file below the folder, whatever its name: a staging file, a copy in a job folder or an
// output cut short.
std::vector<fs::path> FilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_directory()) files.push_back(it->path());
  }
  return files;
}

class DisplayGone : public Journey {};

TEST_F(DisplayGone, TheXServerEndsDuringVideoToAudioAndTheClientEndsAsOnAStopRequest) {
  // A hundred minutes of sound: FFmpeg is still at work when the display goes.
  const fs::path video = Media() / "长 视频.mkv";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "color=c=blue:size=64x64:rate=1", "-f", "lavfi", "-i",
                         "sine=frequency=440:sample_rate=8000", "-t", "6000", "-c:v", "libx264",
                         "-preset", "ultrafast", "-c:a", "pcm_s16le", video.string()}));
  const fs::path output = DefaultOutputFolder();

  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(ListVideoOnVideoToAudio(video, "长 视频.mkv"));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  // The first start installs the media plug-in behind a modal progress box.
  ASSERT_TRUE(WaitForNoTitle("ProgressWnd007", 120s));
  ASSERT_TRUE(PollUntil([&] { return StagingFileWritten(output); }, 120s))
      << Shot("FFmpeg writes its part");
  ASSERT_FALSE(ProcessesNaming(video.string()).empty()) << "FFmpeg finished already";
  Shot("converting when the display goes");

  x.EndServer();

  EXPECT_EQ(WaitForClientExit(60s), kExitDisplayGone) << ClientStderr();
  EXPECT_EQ(Dumps(), std::vector<fs::path>{});
  // Neither the conversion's FFmpeg (it names the video and the output folder) nor a crash
  // reporter (it names the dump folder) is left.
  for (const fs::path& named : {video, output, UserFolder() / "Dump"}) {
    EXPECT_EQ(ProcessesNaming(named.string()), std::vector<std::string>{}) << named;
  }
  // Nothing half-written, under a staging name or a final one, and no job folder's copy.
  EXPECT_EQ(FilesBelow(output), std::vector<fs::path>{});
  EXPECT_NE(ClientLog().find("the connection to the display broke"), std::string::npos)
      << ClientLog();
  EXPECT_NE(ClientLog().find("QvAudio退出成功"), std::string::npos) << ClientLog();
}

// The display goes away while the client is still starting (a remote session that drops at
// once, a log-out right after the log-in): however far the start has come, it is the display's
// end and no crash. Each case ends the server that long after the start; the first ones fall
// while the application object is being made, where the GL driver can fault on the broken
// connection.
class DisplayGoneDuringStart : public Journey,
                               public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(DisplayGoneDuringStart, TheClientEndsWithoutADumpOrTheReporter) {
  LaunchClient();
  // Not a wait for anything: the moment of the start the display goes at.
  std::this_thread::sleep_for(GetParam());
  x.EndServer();

  const int code = WaitForClientExit(60s);
  // Gone before the client reached it, the display was never there for it: the start fails
  // with that reason. Once reached, its end is the display going away.
  if (code == 24) {
    EXPECT_NE(ClientStderr().find("无法连接到显示"), std::string::npos) << ClientStderr();
  } else {
    EXPECT_EQ(code, kExitDisplayGone) << ClientStderr();
    // Also when a library faulted on the broken connection, inside the application object's
    // making: the log ends with the display's end and the exit banner.
    const std::string log = ClientLog();
    EXPECT_NE(log.find("the connection to the display broke"), std::string::npos) << log;
    EXPECT_NE(log.find("QvAudio退出成功"), std::string::npos) << log;
  }
  EXPECT_EQ(Dumps(), std::vector<fs::path>{});
  EXPECT_EQ(ProcessesNaming((UserFolder() / "Dump").string()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayGoneDuringStart,
                         ::testing::Values(20ms, 40ms, 60ms, 80ms, 100ms, 200ms, 400ms, 600ms,
                                           700ms, 800ms, 900ms, 1000ms, 1500ms, 2000ms, 3000ms),
                         [](const auto& info) {
                           return std::to_string(info.param.count()) + "ms";
                         });

}  // namespace
}  // namespace journey
