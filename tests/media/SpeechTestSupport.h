/*
 * Fixtures that run one speech job at a time on the test's own thread, with time and services
 * under the test's control. SpeechJobTest prepares the folders, the plug-in and a clock that moves
 * only by sleeping; SpeechServiceTest starts the loopback services first and writes the settings
 * that lead to them. A test takes Params, adds what its job needs and passes the result to Run,
 * which returns every message the job sent. Afterwards the test can read the clock's sleeps, the
 * folders and the services' recorded requests.
 */
#pragma once

#include "MediaJobSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/JsonHelper.h"
#include "media/SpeechClock.h"
#include "media/TextToSpeech.h"
#include "mediafile/TestMedia.h"
#include "net/ServiceTestSupport.h"
#include "platform/ManualResetEvent.h"
#include "service/CloudServices.h"
#include "service/MakerWebService.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace speech_test {

using testing_support::TempFolder;

// Time that moves only when the job sleeps; onSleep sees every sleep, counted from 1.
class FakeSpeechClock : public ISpeechClock {
 public:
  // Whole seconds only: after two sleeps of 500 ms the time is one second past the start, after
  // one sleep it has not changed.
  int64_t NowSeconds() override { return 1700000000 + _elapsedMs / 1000; }
  // Moves the time and records the sleep before calling the hook, so the hook sees a count that
  // includes this sleep and may cancel the job through the context.
  void Sleep(int milliseconds, TaskContext* context) override {
    _elapsedMs += milliseconds;
    sleeps.push_back(milliseconds);
    if (onSleep) onSleep(sleeps.size(), context);
  }

  std::vector<int> sleeps;
  std::function<void(std::size_t count, TaskContext* context)> onSleep;

 private:
  int64_t _elapsedMs = 0;
};

// A file that cannot be opened reads as an empty string, the same as an empty file; where the
// difference matters, check that the file exists.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The error code overload yields an empty list for a missing folder instead of throwing. Sorting
// is needed because the order of a directory iteration is unspecified.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

using Outcome = media_test::JobMessages;

// A plug-in folder with the system's FFmpeg, a store and an output folder of the test's own,
// and the speech work functions bound with a fake clock; the services are the derived
// fixture's.
class SpeechJobTest : public ::testing::Test {
 protected:
  // The work functions receive a pointer to this fixture's clock, so they have to be registered
  // again for every test.
  void SetUp() override {
    SetStorePath(store.wstr());
    std::filesystem::create_symlink("/usr/bin/ffmpeg", plugIn.path() / "ffmpeg");
    RegisterSpeechWorkFunctions(&clock);
  }
  // Registering without a clock drops the pointer to the fixture's member before the fixture is
  // destroyed.
  void TearDown() override { RegisterSpeechWorkFunctions(); }

  Json::Value Params() const {
    Json::Value params;
    params["ffmpegpath"] = plugIn.str() + "/";
    params["channel"] = service_test::kProduct;
    params["subChannel"] = service_test::kChannel;
    params["loginToken"] = "login-token-1";
    params["id"] = "42";
    params["did"] = service_test::kDevice;
    return params;
  }

  // Builds the task from the parameters as JSON text and runs it to its end. The hook is called
  // between the two and is the only chance to set a quit request before the start or to keep the
  // task's address for later.
  Outcome Run(int type, const Json::Value& params,
              const std::function<void(FFMpegFuncTask&, TaskContext&)>& before = {}) {
    Outcome outcome;
    FFMpegFuncTask task(
        type, "0", "", JsonToString(params),
        [&](const std::shared_ptr<FFMpegFuncMsg>& m) { outcome.messages.push_back(m); });
    platform::ManualResetEvent cancel;
    TaskContext context;
    // The context only points at the event; both live on this stack frame until the job has
    // returned.
    context.cancelEvent = &cancel;
    if (before) before(task, context);
    task.Run(&context);
    return outcome;
  }

  FakeSpeechClock clock;
  TempFolder plugIn;
  TempFolder store;
  TempFolder out;
};

// The maker's service and the cloud services on loopback and the settings pointed at them.
class SpeechServiceTest : public SpeechJobTest {
 protected:
  // The order matters: the services must be running before their addresses go into the settings,
  // and the settings must be written before a job reads them. A failed ASSERT here keeps the
  // test's body from running.
  void SetUp() override {
    ASSERT_FALSE(testmedia::Media().folder.empty());
    ASSERT_TRUE(maker.Start());
    ASSERT_TRUE(cloud.Start());
    cloud.ServeTokensFrom(maker);
    auto settings = service_test::CloudHosts(cloud.BaseUrl());
    settings["api_domain"] = maker.Root();
    service_test::WriteSettings(settings);
    SpeechJobTest::SetUp();
  }

  standin::MakerWebService maker;
  standin::CloudServices cloud;
};

}  // namespace speech_test
