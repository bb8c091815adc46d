#include "platform/SignalSafeSpawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/ChildReport.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

// The reporter started from the crash handler gets the standard streams and nothing else of the
// crashed client's (its sockets, pipes and files).
TEST(SpawnFromSignalHandler, TheReporterGetsOnlyTheStandardStreams) {
  testing_support::TempFolder folder;
  testing_support::ChildReport reporter(folder.path());
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 3);
  std::string path = reporter.Script().string();
  std::string argument = "report.txt";
  char* argv[] = {path.data(), argument.data(), nullptr};
  const pid_t pid = platform::SpawnFromSignalHandler(path.c_str(), argv, environ);
  ::close(leaked);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(reporter.Wait());
  EXPECT_EQ(reporter.descriptors, "0 1 2 3 ");
  EXPECT_EQ(reporter.arguments, "report.txt");
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

}  // namespace
