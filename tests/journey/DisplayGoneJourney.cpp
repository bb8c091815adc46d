// The display goes away under a client that is converting (a remote session that drops, a
// display server that restarts, a log-out that ends the server before the programs): the client
// ends as it does when the session asks it to stop, not as a crash.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";
// The client's documented code for this ending (see the README).
constexpr int kExitDisplayGone = 3;

// The processes whose parent is the process, by pid.
std::vector<std::string> ChildrenOf(pid_t parent) {
  std::vector<std::string> children;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(pid);
  }
  return children;
}

bool Alive(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), {});
  // A child that ended but was not reaped yet is gone for the user's purposes.
  const auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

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
  const std::vector<std::string> children = ChildrenOf(ClientPid());
  ASSERT_FALSE(ProcessesNaming(video.string()).empty()) << "FFmpeg finished already";
  Shot("converting when the display goes");

  x.EndServer();

  EXPECT_EQ(WaitForClientExit(60s), kExitDisplayGone) << ClientStderr();
  EXPECT_EQ(Dumps(), std::vector<fs::path>{});
  // Neither the conversion's FFmpeg nor a crash reporter (it names the dump folder) is left.
  std::vector<std::string> left;
  for (const std::string& pid : children) {
    if (Alive(pid)) left.push_back(pid);
  }
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_EQ(ProcessesNaming(video.string()), std::vector<std::string>{});
  EXPECT_EQ(ProcessesNaming((UserFolder() / "Dump").string()), std::vector<std::string>{});
  // Nothing half-written, under a staging name or a final one, and no job folder's copy.
  EXPECT_EQ(FilesBelow(output), std::vector<fs::path>{});
  EXPECT_NE(ClientLog().find("the connection to the display broke"), std::string::npos)
      << ClientLog();
}

}  // namespace
}  // namespace journey
