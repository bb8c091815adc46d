#pragma once

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeWindows.h"
#include "base/AppPaths.h"
#include "base/MsgWindow.h"
#include "logic/DataMgr.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"
#include "logicmgr/LogicMgrUIHelper.h"
#include "net/DataPostMgr.h"
#include "platform/DesktopOpener.h"
#include "support/RecordingOpener.h"
#include "support/TempFolder.h"

namespace logicmgr_test {

inline const char* StepName(LogicMgr::InitStep step) {
  static const char* const kNames[] = {"UIMgr",    "TaskPool",   "Config",     "UserInfo",
                                       "Data",     "UiChannel",  "ClientUrls", "MainWnd",
                                       "DataPost", "StoredLogin"};
  return kNames[static_cast<int>(step)];
}

using testing_support::RecordingOpener;

// A logic manager of the test's own over its own message window, task manager, stores and the
// recording windows. The statistics reporter is recorded in the journal ("stats.<call>"), and
// the settings step is left out (it would write the process's settings file).
class LogicMgrFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kFlushMsg = 0x24F0;
  static constexpr int kHangGuardMs = 60000;

  LogicMgrFixture()
      : messages(window, tasks),
        users(folder.Wide("UserInfo")),
        data(Sources()),
        helper(users),
        mgr(tasks, messages, users, data, helper),
        ui(journal) {
    tasks.SetMsgMgr(&messages);
  }

  void SetUp() override {
    ASSERT_TRUE(messages.Init());
    window.RegisterHandler(kFlushMsg, [this](uint32_t, uintptr_t, intptr_t) {
      flushed = true;
      if (loop != nullptr) loop->quit();
    });
    ASSERT_TRUE(SetStorePath(folder.Wide("store")));
    mgr.SetUIMgr(&ui);
    mgr.SetStatistics(RecordingStatistics());
    mgr.SetInitStep(LogicMgr::InitStep::Config, [] { return true; });
    platform::SetDesktopOpener(&opener);
  }

  void TearDown() override {
    platform::SetDesktopOpener(nullptr);
    g_onNote = nullptr;
    mgr.Exit();
    tasks.UnInit();
    window.Destroy();
  }

  DataMgrSources Sources() {
    DataMgrSources sources;
    sources.dataDir = folder.Wide("data") + L"/";
    sources.applicationIdDir = folder.Wide("ApplicationId");
    sources.appDataDir = folder.wstr();
    sources.channel = [] { return std::wstring(L"qvdx"); };
    sources.subChannel = [] { return std::wstring(L"web01"); };
    sources.version = [this] { return version; };
    sources.osName = [] { return std::wstring(L"Debian GNU/Linux 12 (bookworm)"); };
    return sources;
  }

  LogicMgr::Statistics RecordingStatistics() {
    LogicMgr::Statistics statistics;
    statistics.start = [this](std::shared_ptr<DataPostAppInfo> info) {
      journal.push_back("stats.start:" + info->device_number.substr(0, 1) + "," + info->uid + "," +
                        info->version + "," + info->product + "," + info->channel + "," + info->ua);
      statsDevice = info->device_number;
      return !info->device_number.empty() && !info->version.empty() && !info->product.empty();
    };
    statistics.stop = [this] { journal.push_back("stats.stop"); };
    statistics.setUid = [this](const std::string& uid) {
      journal.push_back("stats.setUid:" + uid);
    };
    statistics.report = [this](const std::string& event) {
      journal.push_back("stats.report:" + event);
    };
    return statistics;
  }

  // A stored login that Init restores.
  void StoreLogin(const std::string& id, const std::string& token) {
    ASSERT_TRUE(users.Login(id, token, 1));
  }

  // Lets every message posted so far be handled: the marker goes behind them in the queue.
  bool Flush() {
    flushed = false;
    EXPECT_TRUE(messages.PostParamMsg(kFlushMsg, 0));
    return RunLoopUntil([this] { return flushed; });
  }

  // Runs the UI loop until the condition holds after a window's call or a flush; false when the
  // guard fired first. Once the condition held it is not asked again: calls that come before
  // the loop ends leave what it recorded alone.
  bool RunLoopUntil(const std::function<bool()>& done) {
    if (done()) return true;
    QEventLoop nested;
    QEventLoop* outer = loop;
    loop = &nested;
    bool timedOut = false;
    QTimer::singleShot(kHangGuardMs, &nested, [&] {
      timedOut = true;
      nested.quit();
    });
    bool held = false;
    g_onNote = [&] {
      if (held) return;
      held = done();
      if (held) nested.quit();
    };
    held = done();
    if (!held) nested.exec();
    g_onNote = nullptr;
    loop = outer;
    return !timedOut;
  }

  bool Has(const std::string& entry) const {
    for (const auto& e : journal) {
      if (e == entry) return true;
    }
    return false;
  }
  int CountOf(const std::string& entry) const {
    int n = 0;
    for (const auto& e : journal) n += e == entry ? 1 : 0;
    return n;
  }

  testing_support::TempFolder folder;
  std::wstring version = L"1.2.3.4";
  MsgWindow window;
  TaskMgr tasks;
  MsgMgr messages;
  UserInfoMgr users;
  DataMgr data;
  LogicMgrUIHelper helper;
  LogicMgr mgr;
  Journal journal;
  FakeUIMgr ui;
  RecordingOpener opener;
  std::string statsDevice;
  QEventLoop* loop = nullptr;
  bool flushed = false;
};

}  // namespace logicmgr_test
