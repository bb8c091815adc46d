// The desktop stand-ins of the journeys, without a display: what a journey reads of them is
// only ever whole requests.
#include "journey/DesktopStandIns.h"

#include <gtest/gtest.h>

#include <fstream>

#include "journey/JourneyFixture.h"
#include "support/TempFolder.h"

namespace journey {
namespace {

TEST(DesktopStandIns, ARequestIsReadOnceItsLineIsWholeWithItsArgumentsAsGiven) {
  const testing_support::TempFolder root;
  const DesktopStandIns desktop(root.path() / "desktop");
  desktop.Program("xdg-open", 0);
  Capture((desktop.Folder() / "xdg-open").string(), {"/家 目录/字幕 文件夹"});
  Capture((desktop.Folder() / "xdg-open").string(), {"file:///a.mp3", "--", "two words"});
  const std::vector<std::string> asked = {"xdg-open /家 目录/字幕 文件夹",
                                          "xdg-open file:///a.mp3 -- two words"};
  EXPECT_EQ(desktop.Requests(), asked);

  // An opener caught between its words: its request is not there yet, and then it is whole.
  std::ofstream(desktop.Record(), std::ios::app) << "xdg-open";
  EXPECT_EQ(desktop.Requests(), asked);
  std::ofstream(desktop.Record(), std::ios::app) << " /家 目录\n";
  ASSERT_EQ(desktop.Requests().size(), 3u);
  EXPECT_EQ(desktop.Requests().back(), "xdg-open /家 目录");
}

}  // namespace
}  // namespace journey
