#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "net/DownloadTestSupport.h"
#include "net/HttpDownload.h"
#include "net/HttpGlobal.h"
#include "net/NetTestSupport.h"
#include "service/LoopbackServer.h"

// Faults on our side of the transfer: the disk, the target folder, a second download of the
// same target, and the caller cancelling.
namespace {

using net_test::HttpTest;
using net_test::ReadBytes;
using net_test::StateRecorder;
using net_test::TempFilesIn;
using net_test::TempFolder;
using net_test::WriteBytes;
using standin::LoopbackServer;
using standin::PatternBytes;
using standin::RecordedRequest;
using standin::Reply;

constexpr std::uint64_t kFaultsFileSize = 300000;

class HttpDownloadLocalFaultsTest : public HttpTest {
 protected:
  void SetUp() override {
    _server = std::make_unique<LoopbackServer>(
        [](const RecordedRequest&) { return Reply::Pattern(kFaultsFileSize); });
    ASSERT_TRUE(_server->Start());
  }
  std::string Url() const { return _server->BaseUrl() + "/f"; }

  TempFolder _folder;
  std::unique_ptr<LoopbackServer> _server;
};

TEST_F(HttpDownloadLocalFaultsTest, FailedMoveKeepsWhatWasUnderTheTargetName) {
  // A target that cannot be replaced by rename: a folder with something in it.
  auto target = _folder.path() / "target";
  std::filesystem::create_directory(target);
  WriteBytes(target / "kept", "kept");
  StateRecorder recorder;
  HttpDownload download;
  EXPECT_FALSE(download.DownloadFile(&StateRecorder::Callback, Url(), target.string(), &recorder));
  EXPECT_EQ(ReadBytes(target / "kept"), "kept");
  EXPECT_TRUE(TempFilesIn(_folder.path()).empty());
  EXPECT_EQ(recorder.States().back(), kDownloadFailed);
}

TEST_F(HttpDownloadLocalFaultsTest, TargetFolderThatCannotHoldFilesFailsAtOnce) {
  // A regular file where the folder should be: no temporary file can be made there, whoever
  // runs the test.
  WriteBytes(_folder.path() / "not-a-folder", "x");
  StateRecorder recorder;
  HttpDownload download;
  EXPECT_FALSE(download.DownloadFile(&StateRecorder::Callback, Url(),
                                     (_folder.path() / "not-a-folder" / "f").string(), &recorder));
  EXPECT_EQ(recorder.States(), (std::vector<int>{kDownloadStart, kDownloadFailed}));
  EXPECT_EQ(_server->RequestCount(), 1u);  // the size probe only
}

TEST_F(HttpDownloadLocalFaultsTest, DiskFullEndsAsFailureWithoutHalfFile) {
  // The file-size limit makes writes past 64 KiB fail as a full disk would; the signal it
  // raises by default is ignored, as a full disk raises none.
  auto target = _folder.path() / "f";
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  HttpDownload download;
  bool ok = download.DownloadFile(nullptr, Url(), target.string(), nullptr);
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(download.LastResult(), kHttpOtherError);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(TempFilesIn(_folder.path()).empty());
}

TEST_F(HttpDownloadLocalFaultsTest, TwoDownloadsOfOneTargetUseTwoTemporaryFiles) {
  // The first GET is answered only once the second has arrived, so both transfers are under
  // way at the same time, each with its temporary file open.
  std::mutex mutex;
  std::condition_variable both;
  int gets = 0;
  LoopbackServer server([&](const RecordedRequest& r) {
    if (r.method == "GET") {
      std::unique_lock lock(mutex);
      ++gets;
      both.notify_all();
      both.wait_for(lock, std::chrono::seconds(20), [&] { return gets >= 2; });
    }
    return Reply::Pattern(kFaultsFileSize);
  });
  ASSERT_TRUE(server.Start());
  auto target = (_folder.path() / "shared.bin").string();
  auto run = [&] {
    HttpDownload download;
    return download.DownloadFile(nullptr, server.BaseUrl() + "/f", target, nullptr);
  };
  auto first = std::async(std::launch::async, run);
  auto second = std::async(std::launch::async, run);
  EXPECT_TRUE(first.get());
  EXPECT_TRUE(second.get());
  EXPECT_EQ(gets, 2);
  EXPECT_TRUE(ReadBytes(target) == PatternBytes(0, kFaultsFileSize));
  EXPECT_TRUE(TempFilesIn(_folder.path()).empty());
}

TEST_F(HttpDownloadLocalFaultsTest, CancelFromAnotherThreadEndsTheTransfer) {
  // The server sends half the file and then holds: only the cancel can end this download.
  LoopbackServer server([](const RecordedRequest&) {
    auto reply = Reply::Pattern(kFaultsFileSize);
    reply.holdAfterBody = kFaultsFileSize / 2;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  struct Halfway {
    std::promise<void> reached;
    bool signalled = false;
  } halfway;
  auto callback = [](int state, double, double now, void* user) {
    auto* h = static_cast<Halfway*>(user);
    if (state == kDownloadProgress && now >= kFaultsFileSize / 2 && !h->signalled) {
      h->signalled = true;
      h->reached.set_value();
    }
  };
  auto target = _folder.path() / "f";
  HttpDownload download;
  auto result = std::async(std::launch::async, [&] {
    return download.DownloadFile(callback, server.BaseUrl() + "/f", target.string(), &halfway);
  });
  bool reached =
      halfway.reached.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  download.Cancel();
  EXPECT_TRUE(reached);
  EXPECT_FALSE(result.get());
  EXPECT_EQ(download.LastResult(), kHttpAborted);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(TempFilesIn(_folder.path()).empty());
}

}  // namespace
