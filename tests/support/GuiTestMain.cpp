#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>

// libvlc's preparser drops its reference to a media item with atomics the thread checker does
// not see, so the item's release reads as racing with our earlier detach from its events. Only
// those two libvlc functions are named: our own code stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:input_item_Release\nrace:vlc_event_detach\n";
}

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
