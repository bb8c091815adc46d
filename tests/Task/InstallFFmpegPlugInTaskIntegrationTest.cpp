/*
 * Runs the plug-in install task end to end against a local https server and temporary folders,
 * then checks the unpacked files, the posted messages, the requests and the log. SetUp starts the
 * server, makes its certificate the trusted one and builds a good archive. A test may then place
 * files in the plug-in folder or change the reply with SetAnswer before MakeTask and RunToEnd. The
 * task posts from its own thread into the recorder, which Result and Percents read after the run.
 * The reply is shared between the test and the server's handler, so both sides take the mutex.
 */
#include "Task/InstallFFmpegPlugInTask.h"

#include "Task/TaskTestSupport.h"
#include "base/FFmpegPlugin.h"
#include "service/LoopbackServer.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;
using task_test::Recorder;
using task_test::TaskRun;
using testing_support::ReadBytes;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

struct Entry {
  std::string name;
  std::string data;
  // Permission bits only; BuildArchive adds the file type.
  unsigned mode = 0644;
};

// A zip archive as libzip writes it, entries with their Unix modes.
std::string BuildArchive(const TempFolder& scratch, const std::vector<Entry>& entries) {
  const std::string path = scratch.Utf8("built.zip");
  fs::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return {};
  for (const Entry& entry : entries) {
    // The last argument 0 leaves the bytes owned by the caller, and libzip reads them only in
    // zip_close. The entries must therefore stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // The Unix mode sits in the upper 16 bits of the external attributes, and 0100000 marks a
    // regular file. Mode 0755 becomes 0100755 and is stored as 0x81ED0000.
    zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX,
                                     (0100000u | entry.mode) << 16);
  }
  // The file is written only here, so it can't be read back earlier. A failure gives an empty
  // string, which SetUp asserts against.
  if (zip_close(archive) != 0) return {};
  return ReadBytes(path);
}

// A stand-in program that answers "-version" the way the media engine expects of ffmpeg.
const char kProgram[] = "#!/bin/sh\necho 'ffmpeg version test-build'\n";

class InstallFFmpegPlugInTaskTest : public task_test::HttpTaskTest {
 public:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    scratch.Write("ca.pem", server.CertificatePem());
    // Makes the server's own certificate the trust root for the task's download. The file has to
    // exist before the variable points at it.
    trust = std::make_unique<ScopedEnv>("SSL_CERT_FILE", scratch.Utf8("ca.pem"));
    archive = BuildArchive(
        scratch, {{"ffmpeg/ffmpeg", kProgram, 0755}, {"ffmpeg/README.txt", "plug-in", 0644}});
    ASSERT_FALSE(archive.empty());
  }

  std::shared_ptr<InstallFFmpegPlugInTask> MakeTask() {
    auto task = std::make_shared<InstallFFmpegPlugInTask>(recorder.Poster());
    task->taskId = 12;
    task->pluginDir = plugin.wstr() + L"/";
    task->archiveUrl = server.BaseUrl() + kFFmpegArchivePath;
    // Keeps the result independent of an ffmpeg installed on the machine; the link test turns this
    // on itself.
    task->useSystemFFmpeg = false;
    return task;
  }
  // Answers false if the task takes longer than the 30 second default. The TaskRun destructor
  // still waits for the task to end, so its thread is finished when this returns.
  bool RunToEnd(InstallFFmpegPlugInTask& task) {
    TaskRun run(task);
    return run.Wait();
  }
  // The one result, which must come last; progress messages before it.
  std::shared_ptr<InstallFFmpegPlugInMsg> Result() {
    auto all = recorder.All();
    int results = 0;
    for (const auto& m : all) results += m->isResult ? 1 : 0;
    EXPECT_EQ(results, 1);
    // Callers dereference the answer at once, so they get a blank message instead of a crash; the
    // count above has already failed the test.
    if (all.empty()) return std::make_shared<InstallFFmpegPlugInMsg>();
    EXPECT_TRUE(all.back()->isResult && all.back()->isTaskFinish);
    EXPECT_EQ(all.back()->taskId, 12);
    return all.back();
  }
  std::vector<int> Percents() {
    std::vector<int> percents;
    for (const auto& m : recorder.All()) {
      if (!m->isResult) percents.push_back(m->progress);
    }
    return percents;
  }
  // Runs the unpacked program and answers its output.
  std::string RunProgram() {
    // The shell can start the program only if unpacking kept its execute bit, so a right answer
    // proves the mode as well as the content. A missing program or a non-zero exit gives an empty
    // string.
    const std::string program = plugin.Utf8("ffmpeg/ffmpeg");
    const std::string out = scratch.Utf8("out.txt");
    const std::string command = "'" + program + "' -version > '" + out + "'";
    if (std::system(command.c_str()) != 0) return {};
    return ReadBytes(out);
  }
  std::size_t Downloads() {
    std::size_t count = 0;
    // Only GET counts as a download; requests with another method are left out.
    for (const auto& r : server.Requests()) count += r.method == "GET" ? 1 : 0;
    return count;
  }

  // An empty optional brings back the default reply, the good archive.
  void SetAnswer(std::optional<Reply> reply) {
    std::lock_guard<std::mutex> guard(mutex);
    answer = std::move(reply);
  }
  Reply Serve(const RecordedRequest& request) {
    std::lock_guard<std::mutex> guard(mutex);
    if (request.Path() != kFFmpegArchivePath) return Reply::Status(404);
    return answer ? *answer : Reply::Status(200, archive);
  }

  testing_support::LogCapture log;
  TempFolder scratch;
  TempFolder plugin;
  std::mutex mutex;
  std::string archive;
  std::optional<Reply> answer;
  // Declared after the mutex, archive and answer that its handler uses. Members are destroyed in
  // reverse order, so the server goes before them.
  LoopbackServer server{[this](const RecordedRequest& r) { return Serve(r); },
                        LoopbackServer::Options{true, nullptr}};
  std::unique_ptr<ScopedEnv> trust;
  Recorder<InstallFFmpegPlugInMsg> recorder;
};

TEST_F(InstallFFmpegPlugInTaskTest, DownloadsUnpacksAndReportsRisingProgress) {
  // A file from an earlier install, which must be gone afterwards: the folder is replaced, not
  // merged into.
  plugin.Write("ffmpeg/old-leftover.dll", "stale");
  auto task = MakeTask();
  ASSERT_TRUE(RunToEnd(*task));
  EXPECT_TRUE(Result()->isSuccess);
  const auto percents = Percents();
  ASSERT_FALSE(percents.empty());
  // Strictly greater, so a percentage posted twice fails too.
  for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
  EXPECT_GE(percents.front(), 1);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(IsFFmpegPlugInInstalledIn(plugin.Wide("ffmpeg")));
  EXPECT_FALSE(fs::exists(plugin.path() / "ffmpeg/old-leftover.dll"));
  EXPECT_EQ(ReadBytes(plugin.path() / "ffmpeg/README.txt"), "plug-in");
  EXPECT_EQ(RunProgram(), "ffmpeg version test-build\n");
  EXPECT_TRUE(fs::exists(plugin.path() / "ffmpeg.zip")) << "the archive is kept";
}

TEST_F(InstallFFmpegPlugInTaskTest, ArchiveAlreadyPresentNeedsNoNetwork) {
  plugin.Write("ffmpeg.zip", archive);
  auto task = MakeTask();
  ASSERT_TRUE(RunToEnd(*task));
  EXPECT_TRUE(Result()->isSuccess);
  // With the archive already there, nothing is downloaded and no progress is posted, just the
  // result.
  EXPECT_TRUE(Percents().empty());
  EXPECT_EQ(server.RequestCount(), 0u);
  EXPECT_EQ(RunProgram(), "ffmpeg version test-build\n");
}

TEST_F(InstallFFmpegPlugInTaskTest, DamagedArchiveIsReplacedByAFreshDownload) {
  // A zip keeps its directory at the end, so the first half alone can't be opened as an archive.
  plugin.Write("ffmpeg.zip", archive.substr(0, archive.size() / 2));
  auto task = MakeTask();
  ASSERT_TRUE(RunToEnd(*task));
  EXPECT_TRUE(Result()->isSuccess);
  EXPECT_EQ(Downloads(), 1u);
  EXPECT_EQ(ReadBytes(plugin.path() / "ffmpeg.zip"), archive);
  EXPECT_EQ(log.Count(L"deleted a damaged archive"), 1);
}

TEST_F(InstallFFmpegPlugInTaskTest, FailuresEndWithAFailedResult) {
  const struct {
    const char* name;
    std::function<void(InstallFFmpegPlugInTaskTest&, InstallFFmpegPlugInTask&)> setup;
    const wchar_t* logLine;
    bool archiveLeft;
  } cases[] = {
      {"server error", [](auto& t, auto&) { t.SetAnswer(Reply::Status(500, "down")); },
       L"download of the plug-in failed", false},
      {"download cut halfway",
       [](auto& t, auto&) {
         // The status is still 200, so the failure has to show in the transfer itself.
         Reply cut = Reply::Status(200, t.archive);
         cut.cutAfter = 300;
         t.SetAnswer(cut);
       },
       L"download of the plug-in failed", false},
      {"archive without the program",
       [](auto& t, auto&) {
         t.SetAnswer(Reply::Status(200, BuildArchive(t.scratch, {{"ffmpeg/notes.txt", "x"}})));
       },
       L"holds no ffmpeg/ffmpeg program", false},
      {"entry leaving the folder",
       [](auto& t, auto&) {
         // The first entry would land beside the plug-in folder, where the loop looks for it. The
         // valid program next to it makes sure the install fails because of the path and not for
         // lack of a program.
         t.SetAnswer(Reply::Status(
             200, BuildArchive(t.scratch,
                               {{"../escape", "x", 0755}, {"ffmpeg/ffmpeg", kProgram, 0755}})));
       },
       L"could not unpack", false},
      {"plain http refused",
       [](auto&, auto& task) { task.archiveUrl = "http://127.0.0.1:1/plugin/rorero/ffmpeg.zip"; },
       L"not https", false},
      {"untrusted certificate", [](auto& t, auto&) { t.trust.reset(); },
       L"download of the plug-in failed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Result expects exactly one result, so the previous case's messages must go. No lock is
    // needed, as RunToEnd has waited for that task's thread.
    recorder.messages.clear();
    fs::remove_all(plugin.path());
    fs::create_directories(plugin.path());
    plugin.Write("ffmpeg/keep.txt", "kept while nothing was downloaded");
    SetAnswer(std::nullopt);
    auto task = MakeTask();
    c.setup(*this, *task);
    ASSERT_TRUE(RunToEnd(*task));
    EXPECT_FALSE(Result()->isSuccess);
    EXPECT_FALSE(IsFFmpegPlugInInstalledIn(plugin.Wide("ffmpeg")));
    EXPECT_EQ(fs::exists(plugin.path() / "ffmpeg.zip"), c.archiveLeft);
    EXPECT_FALSE(fs::exists(plugin.path().parent_path() / "escape"));
    // The log is not reset between cases and three of them share a line, so the count can be above
    // one.
    EXPECT_GE(log.Count(c.logLine), 1);
    // The certificate case drops the trust; putting it back keeps the cases independent of their
    // order.
    if (!trust) {
      scratch.Write("ca.pem", server.CertificatePem());
      trust = std::make_unique<ScopedEnv>("SSL_CERT_FILE", scratch.Utf8("ca.pem"));
    }
  }
}

TEST_F(InstallFFmpegPlugInTaskTest, SystemProgramIsLinkedInsteadOfDownloaded) {
  scratch.Write("bin/ffmpeg", kProgram);
  fs::permissions(scratch.path() / "bin/ffmpeg", fs::perms::owner_all);
  auto task = MakeTask();
  task->useSystemFFmpeg = true;
  task->systemFFmpeg = scratch.Wide("bin/ffmpeg");
  ASSERT_TRUE(RunToEnd(*task));
  EXPECT_TRUE(Result()->isSuccess);
  EXPECT_EQ(server.RequestCount(), 0u);
  // A link, not a copy, and RunProgram then starts the program through it.
  EXPECT_TRUE(fs::is_symlink(plugin.path() / "ffmpeg/ffmpeg"));
  EXPECT_EQ(RunProgram(), "ffmpeg version test-build\n");
}

TEST_F(InstallFFmpegPlugInTaskTest, SystemProgramIsFoundOnThePath) {
  scratch.Write("bin/ffmpeg", kProgram);
  fs::permissions(scratch.path() / "bin/ffmpeg", fs::perms::owner_all);
  // The search has to get past a relative entry and a folder that doesn't exist before it reaches
  // the right one.
  ScopedEnv path("PATH", "relative:" + scratch.Utf8("nowhere") + ":" + scratch.Utf8("bin"));
  EXPECT_EQ(InstallFFmpegPlugInTask::FindSystemFFmpeg(), scratch.Wide("bin/ffmpeg"));
  ScopedEnv none("PATH", scratch.Utf8("nowhere"));
  EXPECT_TRUE(InstallFFmpegPlugInTask::FindSystemFFmpeg().empty());
}

TEST_F(InstallFFmpegPlugInTaskTest, QuitStopsAStalledDownload) {
  {
    Reply stall = Reply::Status(200, archive);
    stall.holdAfterBody = 10;
    SetAnswer(stall);
  }
  auto task = MakeTask();
  TaskRun run(*task);
  // Quitting before the server has seen these requests would test a task that had not begun its
  // transfer.
  ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(10)));
  task->quitRequested = true;
  ASSERT_TRUE(run.Wait()) << "the stalled download held the task";
  EXPECT_FALSE(Result()->isSuccess);
  // A stopped download must not leave an archive behind, since the next run would take a file of
  // that name as already downloaded.
  EXPECT_FALSE(fs::exists(plugin.path() / "ffmpeg.zip"));
}

}  // namespace
