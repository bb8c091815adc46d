/*
 * Starts a script through the spawn function, then checks the process id, the argument that
 * arrived and that the child can be waited for.
 */
#include "platform/SignalSafeSpawn.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/ChildReport.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

// The reporter started from the crash handler gets its arguments (its descriptors: see
// ChildProcessIntegrationTest).
TEST(SpawnFromSignalHandler, TheReporterGetsItsArguments) {
  testing_support::TempFolder folder;
  testing_support::ChildReport reporter(folder.path());
  std::string path = reporter.Script().string();
  std::string argument = "report.txt";
  // The first entry is the program's own name by convention, so the script reports only
  // "report.txt". The null pointer ends the list.
  char* argv[] = {path.data(), argument.data(), nullptr};
  const pid_t pid = platform::SpawnFromSignalHandler(path.c_str(), argv, environ);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(reporter.Wait());
  EXPECT_EQ(reporter.arguments, "report.txt");
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
}

}  // namespace
