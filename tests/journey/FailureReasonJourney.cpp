// A conversion that fails says why where the user looks for it: the service is stopped while
// the client runs, or the output folder is made read-only after it was chosen, and the task
// list's failed row names the cause beside "转换失败".
#include "journey/JourneyFixture.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace journey {
namespace {

constexpr char kMain[] = "Vuzad";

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

}  // namespace
}  // namespace journey
