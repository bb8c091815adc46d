/*
 * Checks NamedMutex, which keeps a lock file per name in the runtime folder, and how that folder
 * is chosen. What counts is a living holder and not the file: a lock file nobody holds leaves the
 * name free. The mutex and name cases run in a TempRuntimeDir, while the last case sets
 * XDG_RUNTIME_DIR itself.
 */
#include "platform/NamedMutex.h"

#include "TempRuntimeDir.h"
#include "platform/RuntimeDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::NamedMutex;

TEST(NamedMutex, SecondHolderSeesAlreadyExistsUntilTheFirstLetsGo) {
  TempRuntimeDir dir;
  NamedMutex first;
  NamedMutex second;
  EXPECT_FALSE(NamedMutex::Exists(L"qvdxAudioClient"));
  EXPECT_EQ(first.Create(L"qvdxAudioClient"), NamedMutex::Status::kCreated);
  EXPECT_TRUE(NamedMutex::Exists(L"qvdxAudioClient"));
  EXPECT_EQ(second.Create(L"qvdxAudioClient"), NamedMutex::Status::kAlreadyExists);
  // The refused Create leaves the object empty, so the same object can try again below once the
  // first lets go.
  EXPECT_FALSE(second.IsHeld());
  // Another name is free even while the first mutex is held.
  EXPECT_EQ(NamedMutex().Create(L"qvdx_SetupMutex_Setup"), NamedMutex::Status::kCreated);
  first.Release();
  EXPECT_FALSE(NamedMutex::Exists(L"qvdxAudioClient"));
  EXPECT_EQ(second.Create(L"qvdxAudioClient"), NamedMutex::Status::kCreated);
}

TEST(NamedMutex, LockFileLeftByADeadHolderIsTakenOver) {
  TempRuntimeDir dir;
  const std::string path = NamedMutex::LockFilePath(L"qvdxAudioClient");
  // A plain open takes no lock, so this leaves just what a dead holder would: the file without its
  // lock.
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_FALSE(NamedMutex::Exists(L"qvdxAudioClient"));
  NamedMutex mutex;
  EXPECT_EQ(mutex.Create(L"qvdxAudioClient"), NamedMutex::Status::kCreated);
}

TEST(NamedMutex, NamesCannotLeaveTheRuntimeFolder) {
  TempRuntimeDir dir;
  EXPECT_EQ(NamedMutex::LockFilePath(L"../../etc/x"), dir.Path() + "/.._.._etc_x.lock");
  // With no slash to replace, ".." would still name the parent folder, hence the underscore in
  // front.
  EXPECT_EQ(platform::SafeRuntimeFileName(L".."), "_..");
}

TEST(RuntimeDir, UnsafeXdgFolderFallsBackToAPrivateFolder) {
  char pattern[] = "/tmp/qvopen-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  ::chmod(pattern, 0777);
  struct Case {
    const char* name;
    const char* value;
  } cases[] = {{"world-writable", pattern}, {"relative", "run/user"}, {"missing", nullptr}};
  for (const Case& c : cases) {
    if (c.value != nullptr) {
      ::setenv("XDG_RUNTIME_DIR", c.value, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string dir = platform::GetRuntimeDir();
    EXPECT_EQ(dir, "/tmp/qv-" + std::to_string(::getuid())) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
  }
  ::rmdir(pattern);
}

}  // namespace
