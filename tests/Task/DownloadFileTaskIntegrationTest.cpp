/*
 * Runs the download task against a loopback file server and checks where files land, what is
 * reported for each item, how many requests overlap, and how a run ends after failures, a quit or
 * a late addition. Tests fill the server's table, queue items with AddDownload, run the task and
 * read the recorded messages through Items, which also checks that the last one closes the run.
 * FileServer can hold answers back, so tests fix the order of events without sleeping.
 */
#include "Task/DownloadFileTask.h"

#include "Task/TaskTestSupport.h"
#include "base/Md5.h"
#include "platform/Unicode.h"
#include "service/LoopbackServer.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace {

namespace fs = std::filesystem;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;
using task_test::Recorder;
using task_test::TaskRun;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// Files by path; a path missing from the table answers 404. Counts requests in flight, and can
// hold the answers until `gate` requests are in flight together (once; the gate then stays open).
// A path in Hold's keeping is answered only once Release is called for it.
class FileServer {
 public:
  FileServer() : server([this](const RecordedRequest& request) { return Serve(request); }) {}

  bool Start() { return server.Start(); }
  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
  // Call it before the request can arrive. A held request still counts as in flight, and Serve
  // gives up the lock while it waits.
  void Hold(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _held.insert(path);
  }
  void Release(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _held.erase(path);
    _changed.notify_all();
  }

  // Tests fill this before starting the run that asks for the paths, since they write without the
  // lock that Serve holds while reading.
  std::map<std::string, Reply> files;
  std::atomic<int> gate{0};
  std::atomic<int> maxInFlight{0};
  LoopbackServer server;

 private:
  Reply Serve(const RecordedRequest& request) {
    std::unique_lock<std::mutex> lock(_mutex);
    ++_inFlight;
    // Counting and comparing happen under one lock, so the peak cannot miss two requests that
    // arrive together.
    maxInFlight = std::max(maxInFlight.load(), _inFlight);
    _changed.notify_all();
    if (gate > 0) {
      // With a gate of 3 the first two requests wait here and the third finds the count reached.
      // If too few come, the wait ends after five seconds, and the test fails on maxInFlight
      // instead of hanging.
      _changed.wait_for(lock, std::chrono::seconds(5), [this] { return _inFlight >= gate; });
      // Zero makes the condition true for those still waiting, even if the count has dropped again
      // before they wake.
      gate = 0;
      _changed.notify_all();
    }
    // Bounded, so a test that forgets the release fails instead of hanging.
    _changed.wait_for(lock, std::chrono::seconds(30),
                      [&] { return _held.count(request.Path()) == 0; });
    // Counted out before the reply goes back. The client can start its next request only after
    // that reply, so one slot is not counted twice and maxInFlight stays within the thread limit.
    --_inFlight;
    const auto it = files.find(request.Path());
    return it == files.end() ? Reply::Status(404, "missing") : it->second;
  }

  std::mutex _mutex;
  std::condition_variable _changed;
  int _inFlight = 0;
  std::set<std::string> _held;
};

Reply File(const std::string& body, const std::string& type = {}) {
  Reply reply = Reply::Status(200, body);
  if (!type.empty()) reply.headers.push_back({"Content-Type", type});
  return reply;
}

class DownloadFileTaskTest : public task_test::HttpTaskTest {
 protected:
  void SetUp() override { ASSERT_TRUE(files.Start()); }

  std::shared_ptr<DownloadFileTask> MakeTask(int threads = 0) {
    auto task = std::make_shared<DownloadFileTask>(recorder.Poster());
    task->taskId = 31;
    // With 0 no config.ini is written here, so the task falls back to its default thread count.
    if (threads != 0) {
      folder.Write("config.ini",
                   "[param]\r\ndownloadfilethreadcount=" + std::to_string(threads) + "\r\n");
    }
    task->configFile = folder.Wide("config.ini");
    return task;
  }
  void RunToEnd(DownloadFileTask& task) {
    TaskRun run(task);
    ASSERT_TRUE(run.Wait());
  }
  // The per-item messages by id, after checking the final one closes the run.
  std::map<std::string, std::shared_ptr<DownloadFileMsg>> Items() {
    auto all = recorder.All();
    // Keyed by id, so each item in a test needs an id of its own; two messages with the same id
    // would fold into one.
    std::map<std::string, std::shared_ptr<DownloadFileMsg>> items;
    EXPECT_FALSE(all.empty());
    if (all.empty()) return items;
    const auto& last = all.back();
    EXPECT_TRUE(last->isResult && last->isTaskFinish && last->isSuccess);
    EXPECT_TRUE(last->url.empty() && last->localPath.empty());
    // Leaves out the last message, which closes the run and belongs to no item.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
      EXPECT_TRUE(all[i]->isResult);
      EXPECT_FALSE(all[i]->isTaskFinish);
      EXPECT_EQ(all[i]->taskId, 31);
      items[all[i]->id] = all[i];
    }
    return items;
  }
  // Without a name this ends in '/' and means the folder, where the task makes up the file name;
  // with a name it is the file itself.
  std::wstring Dest(const std::string& name = {}) { return folder.Wide("dest/" + name); }

  testing_support::LogCapture log;
  TempFolder folder;
  FileServer files;
  Recorder<DownloadFileMsg> recorder;
};

TEST_F(DownloadFileTaskTest, ItemsReachTheirPlacesAndEachIsReported) {
  files.files["/a/voice.mp3"] = File("voice bytes");
  files.files["/b/face.png"] = File("png bytes");
  fs::create_directories(folder.path() / "dest");
  auto task = MakeTask();
  // Into a folder under a generated name; to a named file (its folders made on the way).
  task->AddDownload(1, files.Url("/a/voice.mp3"), "v1", "msg_src_page_select_anchor_wnd",
                    "msg_src_sub_page_try_listen_audio", Dest());
  task->AddDownload(0, files.Url("/b/face.png"), "p1", "tag", "", Dest("deep/er/face.png"));
  RunToEnd(*task);

  auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  // The generated name is the MD5 of the whole address, not of the content, followed by the
  // extension of the address.
  const std::wstring voice =
      Dest() + platform::Utf8ToWideString(GetStringMd5(files.Url("/a/voice.mp3"))) + L".mp3";
  EXPECT_TRUE(items["v1"]->isSuccess);
  EXPECT_EQ(items["v1"]->localPath, voice);
  EXPECT_EQ(items["v1"]->callerTag, "msg_src_page_select_anchor_wnd");
  EXPECT_EQ(items["v1"]->secondTag, "msg_src_sub_page_try_listen_audio");
  EXPECT_EQ(items["v1"]->kind, 1);
  EXPECT_EQ(ReadBytes(platform::WideToUtf8String(voice)), "voice bytes");
  EXPECT_TRUE(items["p1"]->isSuccess);
  EXPECT_EQ(items["p1"]->localPath, Dest("deep/er/face.png"));
  EXPECT_EQ(ReadBytes(folder.path() / "dest/deep/er/face.png"), "png bytes");
}

TEST_F(DownloadFileTaskTest, PresentFileIsReportedWithoutTraffic) {
  folder.Write("dest/have.txt", "old");
  auto task = MakeTask();
  task->AddDownload(3, files.Url("/have.txt"), "h", "", "", Dest("have.txt"));
  RunToEnd(*task);
  auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items["h"]->isSuccess);
  EXPECT_EQ(items["h"]->localPath, Dest("have.txt"));
  // Zero requests means that not even the size probe was sent; the server has no such file, so
  // asking would have failed.
  EXPECT_EQ(files.server.RequestCount(), 0u);
}

// Four ways to fail: a 404, a body cut at 1,000 of 4,000 bytes, a refused scheme and a port where
// nobody listens. Each item still gets its message, without a local path, and the partial file of
// the cut transfer is gone.
TEST_F(DownloadFileTaskTest, FailedItemsLeaveNothingAndTheTaskStillEnds) {
  Reply cut = Reply::Status(200, std::string(4000, 'x'));
  cut.cutAfter = 1000;  // the server dies halfway through the body
  files.files["/cut.mp3"] = cut;
  auto task = MakeTask();
  task->AddDownload(1, files.Url("/missing.mp3"), "404", "", "", Dest("missing.mp3"));
  task->AddDownload(1, files.Url("/cut.mp3"), "cut", "", "", Dest("cut.mp3"));
  task->AddDownload(1, "file:///etc/hostname", "file", "", "", Dest("hostname"));
  task->AddDownload(1,
                    "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort()) + "/x.mp3",
                    "refused", "", "", Dest("refused.mp3"));
  RunToEnd(*task);
  auto items = Items();
  ASSERT_EQ(items.size(), 4u);
  for (const auto& [id, msg] : items) {
    EXPECT_FALSE(msg->isSuccess) << id;
    EXPECT_TRUE(msg->localPath.empty()) << id;
  }
  EXPECT_FALSE(fs::exists(folder.path() / "dest/hostname"));
  EXPECT_FALSE(fs::exists(folder.path() / "dest/cut.mp3"));
  EXPECT_EQ(log.Count(L"DownloadFileTask refused address file:///etc/hostname"), 1);
}

TEST_F(DownloadFileTaskTest, ThreadCountBoundsTheTransfersInFlight) {
  for (const int limit : {1, 3}) {
    SCOPED_TRACE(limit);
    // The closing message of the round before would otherwise sit among the items, where Items
    // expects no finished task.
    recorder.messages.clear();
    files.maxInFlight = 0;
    // Makes the limit a value that is reached and not just kept: with 3 threads and 4 items, three
    // requests must be open together before the first is answered.
    files.gate = limit;  // the answers wait until `limit` requests are in flight
    auto task = MakeTask(limit);
    for (int i = 0; i < 4; ++i) {
      // The limit is part of the path because files are named after their address; repeated paths
      // would find the first round's files.
      const std::string path = "/f" + std::to_string(limit) + "_" + std::to_string(i) + ".txt";
      files.files[path] = File("x");
      task->AddDownload(3, files.Url(path), std::to_string(i), "", "", Dest());
    }
    RunToEnd(*task);
    EXPECT_EQ(Items().size(), 4u);
    EXPECT_EQ(files.maxInFlight.load(), limit);
  }
}

TEST_F(DownloadFileTaskTest, SameAddressTwiceDownloadsOnce) {
  files.files["/same.jpg"] = File("pic");
  fs::create_directories(folder.path() / "dest");
  // With one thread the items run one after the other, so the second finds the finished file of
  // the first under the same generated name.
  auto task = MakeTask(1);
  task->AddDownload(0, files.Url("/same.jpg"), "1", "", "", Dest());
  task->AddDownload(0, files.Url("/same.jpg"), "2", "", "", Dest());
  RunToEnd(*task);
  auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items["1"]->isSuccess && items["2"]->isSuccess);
  EXPECT_EQ(items["1"]->localPath, items["2"]->localPath);
  EXPECT_EQ(files.server.RequestCount(), 2u);  // the size probe and the one transfer
}

TEST_F(DownloadFileTaskTest, ContentTypeNamesAFileWhoseAddressHasNoPath) {
  // An address without any '/' (libcurl reads it as http) leaves the extension open.
  const std::string address = "127.0.0.1:" + std::to_string(files.server.Port());
  // The address has no path, so the request arrives as "/". The header is the only source for the
  // extension.
  files.files["/"] = File("sound", "audio/mpeg");
  const struct {
    int kind;
    const char* id;
  } cases[] = {{1, "audio"}, {4, "any"}};
  for (const auto& c : cases) {
    recorder.messages.clear();
    // Both rows use the same address and so the same file name; a leftover file could stand in for
    // the second download.
    fs::remove_all(folder.path() / "dest");
    fs::create_directories(folder.path() / "dest");
    auto task = MakeTask();
    task->AddDownload(c.kind, address, c.id, "", "", Dest());
    RunToEnd(*task);
    auto items = Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[c.id]->isSuccess);
    const std::wstring expected =
        Dest() + platform::Utf8ToWideString(GetStringMd5(address)) + L".mp3";
    EXPECT_EQ(items[c.id]->localPath, expected) << c.id;
    EXPECT_EQ(ReadBytes(platform::WideToUtf8String(expected)), "sound");
  }
}

TEST_F(DownloadFileTaskTest, QuitStopsAStalledTransfer) {
  Reply stall = Reply::Status(200, std::string(100000, 's'));
  stall.holdAfterBody = 100;  // sends a little, then nothing for ever
  files.files["/stall.mp4"] = stall;
  files.files["/later.mp4"] = File("never fetched");
  // One thread keeps later.mp4 queued behind the stalled item.
  auto task = MakeTask(1);
  task->AddDownload(2, files.Url("/stall.mp4"), "stall", "", "", Dest("stall.mp4"));
  task->AddDownload(2, files.Url("/later.mp4"), "later", "", "", Dest("later.mp4"));
  TaskRun run(*task);
  // The first request is the size probe and the second the transfer, so the quit falls into the
  // stalled body.
  ASSERT_TRUE(files.server.WaitForRequests(2, std::chrono::seconds(10)));
  task->quitRequested = true;
  ASSERT_TRUE(run.Wait()) << "the stalled transfer held the task";
  auto items = Items();
  // The interrupted item is reported as failed, the queued one gets no message at all, and the
  // closing message still comes.
  ASSERT_EQ(items.size(), 1u) << "queued items are dropped on quit";
  EXPECT_FALSE(items["stall"]->isSuccess);
  EXPECT_FALSE(fs::exists(folder.path() / "dest/stall.mp4"));
}

TEST_F(DownloadFileTaskTest, ItemAddedWhileRunningIsFetched) {
  files.files["/one.txt"] = File("1");
  files.files["/two.txt"] = File("2");
  // The first answer waits for the test, so the task is surely still running when it adds.
  files.Hold("/one.txt");
  // The second thread can fetch two.txt while the first is still held.
  auto task = MakeTask(2);
  task->AddDownload(3, files.Url("/one.txt"), "one", "", "", Dest("one.txt"));
  TaskRun run(*task);
  ASSERT_TRUE(files.server.WaitForRequests(1, std::chrono::seconds(10)));
  task->AddDownload(3, files.Url("/two.txt"), "two", "", "", Dest("two.txt"));
  // Released only after the addition; otherwise the task could empty its queue and end before the
  // second item was in it.
  files.Release("/one.txt");
  ASSERT_TRUE(run.Wait());
  auto items = Items();
  EXPECT_EQ(items.size(), 2u);
  // The lookup adds a null entry for a missing id, so the pointer is tested first, and the size is
  // checked before any lookup.
  EXPECT_TRUE(items["one"] && items["one"]->isSuccess);
  EXPECT_TRUE(items["two"] && items["two"]->isSuccess);
  EXPECT_EQ(ReadBytes(folder.path() / "dest/two.txt"), "2");
}

}  // namespace
