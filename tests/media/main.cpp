#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>

// GLib and GStreamer keep one-time allocations (type system, registry) until the process ends;
// the leak checker of the sanitizer build would report them as ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgstreamer-1.0.so\n";
}

int main(int argc, char** argv) {
  // No sound card on test machines: the library plays into a sink that keeps real time.
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  // The player's timers belong to this thread; only the integration tests run its loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
