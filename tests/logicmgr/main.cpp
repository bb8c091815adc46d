#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCoreApplication>

#include "support/TempFolder.h"

int main(int argc, char** argv) {
  // Every per-user folder, the store and the message window's socket live in the run's own
  // folder, never in the home of whoever runs the tests.
  testing_support::TempFolder home;
  setenv("HOME", home.str().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.str().c_str(), 1);
  setenv("XDG_DATA_HOME", home.Utf8("data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.Utf8("config").c_str(), 1);
  // Results reach the UI thread through this thread's event loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
