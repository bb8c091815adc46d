#include "reporter/ClientLauncher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/ChildReport.h"
#include "support/TempFolder.h"

namespace {

// The client started again after a crash lives on after the reporter, away from its terminal,
// and gets none of the reporter's descriptors.
TEST(ClientLauncher, TheClientStartsInASessionOfItsOwnWithTheStandardStreamsOnly) {
  testing_support::TempFolder folder;
  testing_support::ChildReport client(folder.path());
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  EXPECT_TRUE(StartClientProgram(client.Script().wstring()));
  ::close(leaked);
  ASSERT_TRUE(client.Wait());
  EXPECT_EQ(client.descriptors, "0 1 2 3 ");
  EXPECT_EQ(client.session, client.pid);
  EXPECT_EQ(client.arguments, "");

  EXPECT_FALSE(StartClientProgram(folder.Wide("gone")));
  EXPECT_FALSE(StartClientProgram(L""));
}

}  // namespace
