#include <gtest/gtest.h>

#include <cstdlib>

// No leak suppressions of their own: GLib's and GStreamer's frames sit under our callbacks
// (idle sources, bus watches), so an entry naming their libraries hid our own leaks too. What
// they keep for the life of the process is named in tests/lsan.supp, function by function.

int main(int argc, char** argv) {
  // No sound card on test machines: the library plays into a sink that keeps real time.
  setenv("QVMEDIA_AUDIO_SINK", "fakesink sync=true", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
