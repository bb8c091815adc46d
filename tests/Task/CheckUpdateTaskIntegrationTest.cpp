/*
 * Runs the update check against two loopback servers, one that tells the offered version and one
 * that hands out the installer over TLS. The fixture sets an offer, Check runs a task to its end
 * on the calling thread and returns the message it posted, and the tests then look at the
 * installer on disk, the address kept in config.ini and the GET count. Disk and ini state outlive
 * a single Check, so later checks in a test build on earlier ones. The last test goes through the
 * task manager, for tasks whose run never starts or throws.
 */
#include "Task/CheckUpdateTask.h"

#include "Task/TaskTestSupport.h"
#include "logic/LogicTestSupport.h"
#include "logic/MsgIds.h"
#include "net/ServiceTestSupport.h"
#include "platform/IniFile.h"
#include "service/LoopbackServer.h"
#include "service/MakerWebService.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using standin::LoopbackServer;
using standin::MakerWebService;
using standin::RecordedRequest;
using standin::Reply;
using testing_support::ReadBytes;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

const char kInstaller[] = "installer-bytes";

class CheckUpdateTaskTest : public task_test::HttpTaskTest {
 protected:
  // Each server must be running before its address or certificate is used. SSL_CERT_FILE names the
  // download server's own certificate for as long as the fixture lives, so that certificate
  // verification accepts the loopback server.
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    service_test::WriteSettings({{"api_domain", service.Root()}});
    ASSERT_TRUE(downloads.Start());
    scratch.Write("ca.pem", downloads.CertificatePem());
    trust = std::make_unique<ScopedEnv>("SSL_CERT_FILE", scratch.Utf8("ca.pem"));
  }
  std::string InstallerUrl() const { return downloads.BaseUrl() + "/Setup.exe"; }
  void Offer(const std::string& version, const std::string& url) {
    Json::Value data;
    data["version"] = version;
    data["download_url"] = url;
    service.Succeed("mine/check-version", data);
  }
  std::shared_ptr<CheckUpdateMsg> Check(const std::string& local = "1.2.3.4") {
    int posted = 0;
    // Starts as an empty message, so a run that posts nothing fails the expectations below instead
    // of dereferencing null.
    std::shared_ptr<CheckUpdateMsg> result = std::make_shared<CheckUpdateMsg>();
    CheckUpdateTask task([&](uint32_t id, const std::shared_ptr<BaseMsg>& msg) {
      EXPECT_EQ(id, MSG_CHECK_UPDATE);
      result = std::static_pointer_cast<CheckUpdateMsg>(msg);
      ++posted;
    });
    task.taskId = 9;
    task.SetRequestContext({service_test::kProduct, service_test::kChannel, "tok", "u-1",
                            service_test::kDevice, "tag-3"});
    task.localVersion = local;
    task.pluginDir = plugin.wstr() + L"/";
    task.configIniPath = scratch.wstr() + L"/config.ini";
    TaskContext context;
    task.Run(&context);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(result->isResult && result->isTaskFinish);
    EXPECT_EQ(result->callerTag, "tag-3");
    return result;
  }
  // A missing file or key reads as an empty string, which is how the tests see that no address was
  // stored.
  std::string LastUrl() {
    return platform::GetPrivateProfileString("param", "lastupdateurl", "", 260,
                                             scratch.Utf8("config.ini"));
  }
  bool InstallerThere() const { return fs::exists(plugin.Utf8("Setup.exe")); }
  // Counts GET requests alone, so a request with another method does not pass for a download.
  std::size_t Downloads() {
    std::size_t count = 0;
    for (const auto& r : downloads.Requests()) count += r.method == "GET" ? 1 : 0;
    return count;
  }
  void SetAnswer(std::optional<Reply> reply) {
    std::lock_guard<std::mutex> guard(mutex);
    answer = std::move(reply);
  }
  // Path() leaves out the query, so /Setup.exe?v=3 is served like /Setup.exe. The lock is there
  // because the server calls this while a test may be changing the answer.
  Reply Serve(const RecordedRequest& request) {
    std::lock_guard<std::mutex> guard(mutex);
    if (request.Path() != "/Setup.exe") return Reply::Status(404);
    return answer ? *answer : Reply::Status(200, kInstaller);
  }

  testing_support::LogCapture log;
  MakerWebService service;
  TempFolder scratch;
  TempFolder plugin;
  std::mutex mutex;
  std::optional<Reply> answer;
  // Declared after mutex and answer, which its handler reads: members are destroyed in reverse
  // order, so the server goes before them.
  LoopbackServer downloads{[this](const RecordedRequest& r) { return Serve(r); },
                           LoopbackServer::Options{true, nullptr}};
  std::unique_ptr<ScopedEnv> trust;
};

TEST(CompareVersions, ComparesEachPartAsANumber) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"1.2.3.4", "1.2.3.4", 0}, {"1.10.0.0", "1.9.9.9", 1}, {"1.2.3.4", "1.2.3.10", -1},
               {"2.0", "1.9.9.9", 1},     {"1.2", "1.2.0.0", 0},      {"1.2.x.4", "1.0.0.0", -1},
               {"", "0.0.0.1", -1},       {"1..2", "1.0.2", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int got = CompareVersions(c.a, c.b);
    // Reduces the result to 1, 0 or -1, as only its sign is checked and not its size.
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

// Offers are measured against the local 1.2.3.4. An equal or older one is still a successful check
// with errorCode 0; it only leaves hasNewVersion false and fetches nothing.
TEST_F(CheckUpdateTaskTest, DownloadsOnlyForANewerVersion) {
  struct Case {
    const char* offered;
    bool fetched;
  } cases[] = {{"1.2.3.5", true},
               {"1.10.0.0", true},
               {"1.2.3.4", false},
               {"1.2.3.3", false},
               {"0.9.9.9", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    // All rows offer the same address, so an installer and key left by the row before would be
    // reused and the expected download would not happen.
    fs::remove(plugin.Utf8("Setup.exe"));
    fs::remove(scratch.Utf8("config.ini"));
    Offer(c.offered, InstallerUrl());
    const auto before = Downloads();
    const auto msg = Check();
    EXPECT_TRUE(msg->isSuccess);
    EXPECT_EQ(msg->errorCode, 0);
    EXPECT_EQ(msg->version, c.offered);
    EXPECT_EQ(msg->hasNewVersion, c.fetched);
    EXPECT_EQ(Downloads() - before, c.fetched ? 1u : 0u);
    EXPECT_EQ(InstallerThere(), c.fetched);
    if (c.fetched) {
      EXPECT_EQ(ReadBytes(plugin.Utf8("Setup.exe")), kInstaller);
    }
    EXPECT_EQ(LastUrl(), c.fetched ? InstallerUrl() : "");
  }
}

// Reuse needs both the remembered address and the file. The second check finds both and fetches
// nothing; once Setup.exe is deleted the key alone is not enough, and the count goes from 1 to 2.
TEST_F(CheckUpdateTaskTest, ReusesTheInstallerOfTheSameAddressWhileItIsThere) {
  Offer("2.0.0.0", InstallerUrl());
  EXPECT_TRUE(Check()->hasNewVersion);
  EXPECT_TRUE(Check()->hasNewVersion);
  EXPECT_EQ(Downloads(), 1u);
  fs::remove(plugin.Utf8("Setup.exe"));
  EXPECT_TRUE(Check()->hasNewVersion);
  EXPECT_EQ(Downloads(), 2u);
}

// The service's own refusal code -3 is not handed on, the message carries -1. A well-formed
// success reply without usable data leaves errorCode at 0, so callers must go by isSuccess and not
// by the code.
TEST_F(CheckUpdateTaskTest, ServiceFailuresPostOneUnsuccessfulAnswer) {
  struct Case {
    const char* name;
    Reply reply;
    int32_t errorCode;
  } cases[] = {{"service refusal", MakerWebService::FailureReply(-3, "busy"), -1},
               {"not json", Reply::Status(200, "{oops"), TASK_ERR_DATA},
               {"server error", Reply::Status(500, "boom"), TASK_ERR_NETWORK},
               {"no data", Reply::Status(200, R"({"code":1,"msg":"ok"})"), 0},
               {"data not an object", Reply::Status(200, R"({"code":1,"msg":"ok","data":[1]})"), 0},
               {"no address", MakerWebService::SuccessReply([] {
                  Json::Value data;
                  data["version"] = "9.0.0.0";
                  return data;
                }()),
                0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.Answer("mine/check-version", c.reply);
    const auto msg = Check();
    EXPECT_FALSE(msg->isSuccess);
    EXPECT_FALSE(msg->hasNewVersion);
    EXPECT_EQ(msg->errorCode, c.errorCode);
  }
  EXPECT_EQ(Downloads(), 0u);
  EXPECT_FALSE(InstallerThere());
}

TEST_F(CheckUpdateTaskTest, AFailedDownloadLeavesNoInstallerAndTheKeyUnchanged) {
  Offer("2.0.0.0", InstallerUrl());
  ASSERT_TRUE(Check()->hasNewVersion);
  // The server sees the same path, but to the task it is a new address, so the installer from the
  // first check cannot be reused.
  const std::string newUrl = downloads.BaseUrl() + "/Setup.exe?v=3";
  Offer("3.0.0.0", newUrl);
  Reply cut = Reply::Status(200, std::string(100000, 'i'));
  // Status 200 with 5,000 of 100,000 bytes sent: the failure shows only in the length of the body.
  cut.cutAfter = 5000;
  for (const Reply& failure : {Reply::Status(404), cut}) {
    SetAnswer(failure);
    const auto msg = Check();
    // The offer itself was read, so the check counts as successful. The failed fetch shows in
    // hasNewVersion, in the empty folder, where the earlier installer is gone too, and in the key,
    // which keeps the old address.
    EXPECT_TRUE(msg->isSuccess);
    EXPECT_FALSE(msg->hasNewVersion);
    EXPECT_FALSE(InstallerThere());
    EXPECT_TRUE(fs::is_empty(plugin.path()));
    EXPECT_EQ(LastUrl(), InstallerUrl());
  }
  EXPECT_EQ(log.Count(L"下载新的Setup.exe失败."), 2);
  SetAnswer(std::nullopt);
  // The same offer is tried again after a failure, and the key moves to the new address only with
  // the finished download.
  EXPECT_TRUE(Check()->hasNewVersion);
  EXPECT_EQ(LastUrl(), newUrl);
}

// The version is newer and the address is on the plain service, so only the missing TLS holds the
// download back.
TEST_F(CheckUpdateTaskTest, RefusesAnInstallerAddressWithoutTls) {
  Offer("2.0.0.0", service.Root() + "Setup.exe");
  const auto msg = Check();
  EXPECT_TRUE(msg->isSuccess);
  EXPECT_FALSE(msg->hasNewVersion);
  EXPECT_FALSE(InstallerThere());
}

// Through the task manager as the logic manager starts it: a check that cannot run to its end
// still answers, so the one-check-at-a-time state is released and the check tried again later.
class CheckUpdateTaskRuntimeTest : public logic_test::RuntimeFixture {};

TEST_F(CheckUpdateTaskRuntimeTest, ACheckThatCannotEndAnswersUnsuccessfully) {
  struct ThrowingCheck : CheckUpdateTask {
    using CheckUpdateTask::CheckUpdateTask;
    // Throws before anything is posted, so the one answer expected below cannot come from Run.
    void Run(TaskContext*) override { throw std::runtime_error("reply unreadable"); }
  };
  struct Case {
    const char* name;
    bool poolRuns;  // false: no worker takes the task
    std::function<std::shared_ptr<CheckUpdateTask>()> make;
  } cases[] = {
      {"no worker", false, [] { return std::make_shared<CheckUpdateTask>(); }},
      {"run throws", true, [] { return std::make_shared<ThrowingCheck>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _workersRefused = !c.poolRuns;
    _tasks.Init(1);
    std::vector<std::shared_ptr<CheckUpdateMsg>> answers;
    _messages.BindResult<CheckUpdateMsg>(
        MSG_CHECK_UPDATE,
        [&](const std::shared_ptr<CheckUpdateMsg>& msg) { answers.push_back(msg); });
    auto task = c.make();
    task->SetRequestContext({"p", "c", "tok", "u-1", "dev", "tag-5"});
    const int32_t id = _tasks.StartTask(L"CheckUpdate", task);
    ASSERT_TRUE(WaitRunsEnded(1));
    // Must stop the test on failure, since the lines below read answers[0]. Exactly one also rules
    // out a second answer for the same run.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]->taskId, id);
    EXPECT_TRUE(answers[0]->isResult && answers[0]->isTaskFinish);
    EXPECT_FALSE(answers[0]->isSuccess);
    EXPECT_FALSE(answers[0]->hasNewVersion);
    EXPECT_EQ(answers[0]->callerTag, "tag-5");
    EXPECT_EQ(_tasks.GetTaskCount(), 0u);
  }
}

}  // namespace
