// A conversion that fails says why where the user looks for it: the service is stopped while
// the client runs, the output folder is made read-only after it was chosen, or a file of the
// user's takes the name of the page's folder in it, and the task list's failed row names the
// cause beside "转换失败".
#include "journey/JourneyFixture.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace journey {
namespace {

class FailureReason : public Journey {
 protected:
  // Waits, in the task list, for the one failed row and gives its reason as shown.
  std::string FailedRowReason() {
    // The first start installs the media plug-in behind a modal progress box, which takes no
    // clicks elsewhere; then the page's picture flies to the task list. A person goes on once
    // both are gone.
    if (!WaitForNoTitle("ProgressWnd007", 120s) || !WaitForNoTitle("animate")) return {};
    if (!ClickText(kMain, "任务列表")) return {};
    const auto list = WaitForWindow(
        "the failed row with its reason",
        [](const UiWindow& w) {
          if (w.title != kMain) return false;
          const auto statuses = w.All("lbl_statu");
          const auto reasons = w.All("lbl_fail_reason");
          return statuses.size() == 1 && statuses[0]->text == "转换失败" && reasons.size() == 1 &&
                 reasons[0]->Visible();
        },
        120s);
    return list ? list->All("lbl_fail_reason")[0]->text : std::string();
  }
};

// A file system of its own over the output folder, made read-only; gone with the object.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const fs::path& folder) : _folder(folder) {
    fs::create_directories(folder);
    _mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=65536") == 0;
    if (!_mounted) {
      _why = std::strerror(errno);
      return;
    }
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      _why = std::strerror(errno);
    }
  }
  ~ReadOnlyFolder() {
    if (_mounted) ::umount2(_folder.c_str(), MNT_DETACH);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  bool Ready() const { return _mounted && _why.empty(); }
  const std::string& Why() const { return _why; }

 private:
  fs::path _folder;
  bool _mounted = false;
  std::string _why;
};

TEST_F(FailureReason, ASpeechConversionWithTheServiceStoppedSaysSoInTheTaskList) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, "服务停了以后的这句话转不成语音。"));

  ASSERT_TRUE(service->StopByClosingInput(10s));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  EXPECT_EQ(FailedRowReason(), "无法连接服务");
  Shot("failed row with its reason");
  EXPECT_TRUE(ClientRunning());
}

TEST_F(FailureReason, ASpeechConversionIntoAFolderMadeReadOnlySaysSoInTheTaskList) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, "这句话写不进只读的文件夹。"));

  // The folder the client chose on its first start can no longer be written.
  ReadOnlyFolder readOnly(DefaultOutputFolder());
  if (!readOnly.Ready()) GTEST_SKIP() << "no read-only file system of our own: " << readOnly.Why();
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  EXPECT_EQ(FailedRowReason(), "没有写入输出文件夹的权限");
  Shot("failed row with its reason");
  EXPECT_TRUE(FilesWithExtension(DefaultOutputFolder(), ".mp3").empty());
  EXPECT_TRUE(ClientRunning());
}

TEST_F(FailureReason, AVideoToAudioConversionWithAFileWhereItsFolderGoesSaysSo) {
  const fs::path video = Home() / "视频 一.mp4";
  ASSERT_TRUE(MakeMedia({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f",
                         "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v", "libx264",
                         "-pix_fmt", "yuv420p", "-c:a", "aac", video.string()}));
  ASSERT_TRUE(StartClient());
  // A file of the user's under the name the page gives its folder in the output folder.
  const fs::path taken = DefaultOutputFolder() / "视频转语音";
  fs::create_directories(DefaultOutputFolder());
  std::ofstream(taken) << "the user's notes";

  ASSERT_TRUE(ListVideoOnVideoToAudio(video, "视频 一.mp4"));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  EXPECT_EQ(FailedRowReason(), "输出文件夹里有同名文件，无法创建文件夹“视频转语音”");
  Shot("failed row with its reason");
  std::ifstream notes(taken);
  std::string kept;
  std::getline(notes, kept);
  EXPECT_EQ(kept, "the user's notes");
  EXPECT_TRUE(ClientRunning());
}

}  // namespace
}  // namespace journey
