#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/DownloadPartNames.h"
#include "base/RunLeftovers.h"
#include "base/RunLeftoversTestSupport.h"
#include "net/HttpDownload.h"
#include "platform/Unicode.h"
#include "service/LoopbackServer.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A run that keeps a download's files for itself (a synthesis into a staging file of the store's
// "Temp") records what each of its downloads makes, the parts of a second download of the same
// target at the same time too; the next start takes all that a killed run left.
TEST(DownloadPartsOfARun, TwoDownloadsOfOneTargetLeaveNothingPastTheNextStart) {
  LoopbackServer server([](const RecordedRequest&) {
    Reply reply = Reply::Pattern(100000);
    reply.headers = {{"ETag", "\"audio-1\""}};
    reply.holdAfterBody = 1000;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  testing_support::TempFolder root;
  const fs::path temp = root.path() / "store/Temp";
  fs::create_directories(temp);
  testing_support::WriteBytes(temp / "draft.txt", "the user's");
  const std::string target =
      (temp / platform::WideToUtf8String(StagingFileName(L"12", L".mp3"))).string();
  run_leftovers_test::EndsItsRun ends;
  run_leftovers_test::Forked run([&] {
    StartRunRecords(root.Wide("records"), root.Wide("store/Temp"));
    const auto download = [&] {
      HttpDownload one;
      one.onFileMade = [](const std::string& path) {
        if (!RecordRunFile(platform::Utf8ToWideString(path))) ::_exit(4);
      };
      one.DownloadFile(nullptr, server.BaseUrl() + "/audio.mp3", target, nullptr);
    };
    std::thread first(download);
    std::thread second(download);
    first.join();
    second.join();
    return 0;
  });
  // Each download's probe, then both transfers, which hold after their first bytes.
  ASSERT_TRUE(server.WaitForRequests(4, std::chrono::seconds(60)));
  run.Kill();
  const std::vector<std::string> left = Names(temp);
  for (const std::string& part : {DownloadPartPath(target), DownloadPartPath(target, 1)}) {
    for (const std::string& file : {part, ResumeRecordPath(part)}) {
      EXPECT_NE(std::find(left.begin(), left.end(), fs::path(file).filename().string()), left.end())
          << file << " " << ::testing::PrintToString(left);
    }
  }

  StartRunRecords(root.Wide("records"), root.Wide("store/Temp"));
  SweepLeftoversOfDeadRuns();
  EXPECT_EQ(Names(temp), std::vector<std::string>{"draft.txt"});
}

}  // namespace
