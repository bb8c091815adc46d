#include "reporter/ClientLauncher.h"

#include <gtest/gtest.h>

#include "support/ChildReport.h"
#include "support/TempFolder.h"

namespace {

// The client started again after a crash lives on after the reporter, away from its terminal.
TEST(ClientLauncher, TheClientStartsInASessionOfItsOwn) {
  testing_support::TempFolder folder;
  testing_support::ChildReport client(folder.path());
  EXPECT_TRUE(StartClientProgram(client.Script().wstring()));
  ASSERT_TRUE(client.Wait());
  EXPECT_EQ(client.session, client.pid);
  EXPECT_EQ(client.arguments, "");

  EXPECT_FALSE(StartClientProgram(folder.Wide("gone")));
  EXPECT_FALSE(StartClientProgram(L""));
}

}  // namespace
