#include <gtest/gtest.h>

#include <stdlib.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  // Text drawing needs the GUI application object; no display is used.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
