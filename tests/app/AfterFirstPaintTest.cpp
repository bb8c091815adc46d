/*
 * Checks that queued start-up jobs wait until a watched window has painted or a time bound has
 * passed, and then run once in the order they were added. The jobs append their names to a list,
 * so a wrong order and a repeat both show in one comparison. Tests spin the event loop until
 * HasRun, or call Run directly.
 */
#include "app/AfterFirstPaint.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "duilib/TestWindow.h"

namespace {

using namespace std::chrono_literals;
constexpr int kBoundMs = 60000;

class AfterFirstPaintTest : public ::testing::Test {
 protected:
  void AddJobs() {
    after.Add([this] { runs.push_back("libvlc"); });
    after.Add([this] { runs.push_back("media library"); });
  }
  AfterFirstPaint after;
  std::vector<std::string> runs;
  const std::vector<std::string> kInOrder{"libvlc", "media library"};
};

TEST_F(AfterFirstPaintTest, JobsWaitForThePictureThenRunOnceInOrder) {
  QWidget window;
  window.resize(300, 200);
  AddJobs();
  // Ten minutes is far beyond the 60 seconds the test waits, so only the paint can start the jobs.
  after.Watch(&window, 600s);
  QCoreApplication::processEvents();
  EXPECT_TRUE(runs.empty()) << "nothing runs before the window was drawn";
  window.show();
  ASSERT_TRUE(duitest::RunUntil([&] { return after.HasRun(); }, kBoundMs));
  EXPECT_EQ(runs, kInOrder);
  // Neither another paint nor a direct Run may repeat the jobs.
  window.repaint();
  after.Run();
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, kInOrder);
}

TEST_F(AfterFirstPaintTest, AWindowThatNeverPaintsStillGetsThemAfterTheBound) {
  QWidget hidden;
  AddJobs();
  after.Watch(&hidden, 20ms);
  ASSERT_TRUE(duitest::RunUntil([&] { return after.HasRun(); }, kBoundMs));
  EXPECT_EQ(runs, kInOrder);
}

TEST_F(AfterFirstPaintTest, AJobAddedAfterTheRunRunsAtOnce) {
  AddJobs();
  after.Run();
  after.Add([this] { runs.push_back("late"); });
  EXPECT_EQ(runs, std::vector<std::string>({"libvlc", "media library", "late"}));
}

TEST_F(AfterFirstPaintTest, AWindowGoneBeforeItsPictureLeavesNothingDangling) {
  auto window = std::make_unique<QWidget>();
  AddJobs();
  after.Watch(window.get(), 20ms);
  // The watched window is destroyed first, so only the time bound is left to start them.
  window.reset();
  ASSERT_TRUE(duitest::RunUntil([&] { return after.HasRun(); }, kBoundMs));
  EXPECT_EQ(runs, kInOrder);
}

}  // namespace
