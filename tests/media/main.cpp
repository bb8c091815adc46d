#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>

int main(int argc, char** argv) {
  // No sound card on test machines: the library plays into a sink that keeps real time.
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  // The player's timers belong to this thread; only the integration tests run its loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
