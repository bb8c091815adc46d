#include <gtest/gtest.h>

#include <stdlib.h>

#include <QCoreApplication>

#include "support/TempFolder.h"

int main(int argc, char** argv) {
  // The message windows serve their class names under the runtime folder; a folder of the
  // run's own keeps them apart from a client running on the same machine.
  testing_support::TempFolder runtimeDir;
  setenv("XDG_RUNTIME_DIR", runtimeDir.str().c_str(), 1);
  // Results reach the UI thread through this thread's event loop.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
