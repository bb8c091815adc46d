#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "platform/DesktopOpener.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The desktop's programs as stand-ins on a PATH of their own: shell scripts that record their
// call and end with the given code.
class DesktopPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    _savedPath = path ? path : "";
    ::setenv("PATH", bin.c_str(), 1);
    platform::SetDesktopOpener(nullptr);
  }
  void TearDown() override { ::setenv("PATH", _savedPath.c_str(), 1); }

  // `before` runs first: a delay, or a look at what the program was given.
  void Program(const std::string& name, int exitCode, const std::string& before = "") {
    const fs::path file = bin / name;
    std::ofstream(file) << "#!/bin/sh\n"
                        << before << "\necho \"$0 $*\" >> '" << (folder.path() / "calls").string()
                        << "'\nexit " << exitCode << "\n";
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
  }
  std::string Calls() const {
    std::ifstream in(folder.path() / "calls");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Hands the file over; the desktop's answer, or none when nothing could be started.
  template <class Hand>
  std::optional<bool> Outcome(Hand hand) {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> told = answer->get_future();
    if (!hand([answer](bool opened) { answer->set_value(opened); })) return std::nullopt;
    // The opener's answer needs its program to end: a bound far beyond that, never a pause.
    if (told.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "started, but never answered";
      return std::nullopt;
    }
    return told.get();
  }
  std::optional<bool> OpenFile() {
    return Outcome([this](platform::OpenOutcome outcome) {
      return platform::GetDesktopOpener().OpenFile(File(), std::move(outcome));
    });
  }
  std::optional<bool> ShowInFolder() {
    return Outcome([this](platform::OpenOutcome outcome) {
      return platform::GetDesktopOpener().ShowItemInFolder(File(), std::move(outcome));
    });
  }
  std::optional<bool> OpenUrl() {
    return Outcome([](platform::OpenOutcome outcome) {
      return platform::GetDesktopOpener().OpenUrl("https://example.com/help", std::move(outcome));
    });
  }
  std::string File() const { return (folder.path() / "结果 1.mp3").string(); }

  testing_support::TempFolder folder;
  fs::path bin = [this] {
    fs::create_directories(folder.path() / "bin");
    return folder.path() / "bin";
  }();

 private:
  std::string _savedPath;
};

TEST_F(DesktopPrograms, WithoutAnOpenerProgramNothingIsReportedAsOpened) {
  EXPECT_EQ(OpenFile(), std::nullopt);
  EXPECT_EQ(ShowInFolder(), std::nullopt);
  // A file manager that does not answer and no xdg-open to fall back on.
  Program("dbus-send", 1);
  EXPECT_EQ(ShowInFolder(), std::optional<bool>(false));
}

TEST_F(DesktopPrograms, AnOpenerThatFailsAtOnceIsTold) {
  // xdg-open's code when no program takes the file.
  Program("xdg-open", 3);
  Program("dbus-send", 1);
  EXPECT_EQ(OpenFile(), std::optional<bool>(false));
  EXPECT_EQ(ShowInFolder(), std::optional<bool>(false));
}

TEST_F(DesktopPrograms, AnOpenerThatSucceedsIsTold) {
  Program("xdg-open", 0);
  EXPECT_EQ(OpenFile(), std::optional<bool>(true));
  // No file manager on the bus: the folder opens instead.
  EXPECT_EQ(ShowInFolder(), std::optional<bool>(true));
  Program("dbus-send", 0);
  EXPECT_EQ(ShowInFolder(), std::optional<bool>(true));
  const std::string calls = Calls();
  EXPECT_NE(calls.find("xdg-open file://" + folder.str() + "/%E7%BB%93%E6%9E%9C%201.mp3\n"),
            std::string::npos)
      << calls;
  EXPECT_NE(calls.find("xdg-open " + folder.str() + "\n"), std::string::npos) << calls;
  EXPECT_NE(calls.find("dbus-send --session"), std::string::npos) << calls;
}

// On a busy machine xdg-open took more than five seconds to find that nothing takes the file,
// and the browser's absence is as slow to show. The stand-in fails after six: its answer still
// reaches the caller, for files, folders and web pages alike.
TEST_F(DesktopPrograms, AnOpenerThatFailsLateIsTold) {
  Program("xdg-open", 3, "/bin/sleep 6");
  Program("dbus-send", 1);
  // All three at once: one wait of six seconds, not three.
  auto file = std::async(std::launch::async, [this] { return OpenFile(); });
  auto shown = std::async(std::launch::async, [this] { return ShowInFolder(); });
  auto page = std::async(std::launch::async, [this] { return OpenUrl(); });
  EXPECT_EQ(file.get(), std::optional<bool>(false));
  EXPECT_EQ(shown.get(), std::optional<bool>(false));
  EXPECT_EQ(page.get(), std::optional<bool>(false));
}

TEST_F(DesktopPrograms, AWebPageIsToldLikeAFile) {
  EXPECT_EQ(OpenUrl(), std::nullopt);
  Program("xdg-open", 3);
  EXPECT_EQ(OpenUrl(), std::optional<bool>(false));
  Program("xdg-open", 0);
  EXPECT_EQ(OpenUrl(), std::optional<bool>(true));
  EXPECT_NE(Calls().find("xdg-open https://example.com/help\n"), std::string::npos) << Calls();
}

}  // namespace
