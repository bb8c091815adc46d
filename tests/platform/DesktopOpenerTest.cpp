#include "platform/DesktopOpener.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopOpener, ShowItemsAsksForOneEncodedUri) {
  const auto argv = platform::ShowItemsCommand("/home/u/a,b c%.mp3");
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(argv.front(), "dbus-send");
  // One array item: the comma would otherwise split it into two.
  EXPECT_EQ(argv[argv.size() - 2], "array:string:file:///home/u/a%2Cb%20c%25.mp3");
}

}  // namespace
