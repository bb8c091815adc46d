#include "ui/PageShell.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/ShellDialogs.h"
#include "platform/DesktopOpener.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace {

// The desktop's answers, scripted: nothing started, or an answer from the opener's own thread.
class ScriptedOpener : public platform::IDesktopOpener {
 public:
  ScriptedOpener() { platform::SetDesktopOpener(this); }
  ~ScriptedOpener() override { platform::SetDesktopOpener(nullptr); }
  bool ShowItemInFolder(const std::string& path, platform::OpenOutcome outcome) override {
    return Answer(path, std::move(outcome));
  }
  bool OpenFile(const std::string& path, platform::OpenOutcome outcome) override {
    return Answer(path, std::move(outcome));
  }
  bool OpenUrl(const std::string& url, platform::OpenOutcome outcome) override {
    return Answer(url, std::move(outcome));
  }

  std::optional<bool> answer;  // none: nothing could be started
  std::vector<std::string> handed;

 private:
  bool Answer(const std::string& path, platform::OpenOutcome outcome) {
    handed.push_back(path);
    if (!answer) return false;
    std::thread([outcome, opened = *answer] { outcome(opened); }).join();
    return true;
  }
};

// 打开 and 播放 where no program of the desktop takes the file: the user is told, on the UI
// thread, whether the opener knew at once or only once its program had failed.
TEST(PageShell, TheUserIsToldWhenNoProgramTakesTheFile) {
  testing_support::TempFolder folder;
  folder.Write("结果.mp3", "audio");
  const std::wstring file = folder.Wide("结果.mp3");
  ScriptedOpener opener;
  std::vector<std::wstring> told;
  std::vector<bool> onUiThread;
  const auto shell = MakeDesktopPageShell([&](const std::wstring& path) {
    told.push_back(path);
    onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
  });
  const struct {
    std::optional<bool> answer;
    bool started;
    bool toldNoProgram;
  } cases[] = {
      {std::nullopt, false, true},
      {false, true, true},
      {true, true, false},
  };
  for (const auto& c : cases) {
    for (const bool showFolder : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "answer " << (c.answer ? int(*c.answer) : -1)
                                        << (showFolder ? " showing the folder" : " opening"));
      opener.answer = c.answer;
      told.clear();
      onUiThread.clear();
      EXPECT_EQ(showFolder ? shell->ShowInFolder(file) : shell->OpenPath(file), c.started);
      // The opener's thread has answered and ended: its word waits in the UI thread's queue.
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(told,
                c.toldNoProgram ? std::vector<std::wstring>{file} : std::vector<std::wstring>{});
      EXPECT_EQ(onUiThread, std::vector<bool>(told.size(), true));
    }
  }
  // A file that is gone is the caller's to report; nothing is handed to the desktop.
  opener.handed.clear();
  told.clear();
  EXPECT_FALSE(shell->OpenPath(folder.Wide("gone.mp3")));
  EXPECT_TRUE(opener.handed.empty());
  EXPECT_TRUE(told.empty());
}

// 官网, 使用帮助 and the other web links where no browser takes the page: the log names the
// address and the caller hears of it on the UI thread, whenever the opener gives up.
TEST(PageShell, TheCallerIsToldWhenNoBrowserOpensAPage) {
  ScriptedOpener opener;
  const std::string url = "https://example.com/help";
  const struct {
    std::optional<bool> answer;
    bool started;
    bool toldNoBrowser;
  } cases[] = {
      {std::nullopt, false, true},
      {false, true, true},
      {true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "answer " << (c.answer ? int(*c.answer) : -1));
    opener.answer = c.answer;
    std::vector<bool> told;
    EXPECT_EQ(OpenWebAddress(url,
                             [&told] {
                               told.push_back(QThread::currentThread() ==
                                              QCoreApplication::instance()->thread());
                             }),
              c.started);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(told, c.toldNoBrowser ? std::vector<bool>{true} : std::vector<bool>{});
  }
  // Anything but a web address never reaches the desktop.
  opener.handed.clear();
  EXPECT_FALSE(OpenWebAddress("file:///etc/passwd", [] { ADD_FAILURE() << "told"; }));
  EXPECT_TRUE(opener.handed.empty());
}

}  // namespace
