#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BuildConfig.h"
#include "base/AppPaths.h"
#include "base/RunLeftovers.h"
#include "base/SystemInfo.h"
#include "dubbing/AssSubtitleFile.h"
#include "logicmgr/LogicMgr.h"
#include "media/FFmpegPaths.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string WideToUtf8Path(const std::wstring& path) { return platform::WideToUtf8String(path); }

// The program's logic with every start step left out: what remains is what Init and Exit do
// themselves, and the records and sweep the program starts once its window stands.
void StartLogic() {
  LogicMgr& logic = LogicMgr::Instance();
  for (int i = 0; i < LogicMgr::kInitStepCount; ++i) {
    logic.SetInitStep(static_cast<LogicMgr::InitStep>(i), [] { return true; });
  }
  logic.SetStatistics({});
  ASSERT_TRUE(logic.Init());
  logic.StartRunRecordsAndSweep();
}

// A preview's speech as its job leaves it: written under a staging name and renamed to the
// name its request gives in the store's Temp.
bool SpeakPreview(const std::string& request, std::wstring& audio) {
  audio = LogicMgr::GetTempFilePath(L".mp3", request);
  OutputStaging staging(audio);
  testing_support::WriteBytes(WideToUtf8Path(staging.Path()), "a preview's speech");
  return static_cast<bool>(staging.Commit());
}

// An audio-to-text job's copy of the user's audio beside its output, as the job makes it.
fs::path StartJob(const testing_support::TempFolder& out, const std::wstring& key) {
  std::wstring audio;
  EXPECT_TRUE(MakeTmpFileBeside(L".mp3", audio, out.Wide("录音转文字/a(wav)_12月15日.txt"), key));
  testing_support::WriteBytes(WideToUtf8Path(audio), "copy of the user's audio");
  return fs::path(WideToUtf8Path(audio)).parent_path();
}

class JobFolderCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", data.str().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.str().c_str(), 1);
    GetChannel(QV_BRAND_KEY);
    ASSERT_TRUE(SetStorePath(data.Wide("store")));
  }
  void TearDown() override {
    LogicMgr::Instance().Exit();
    for (const auto& [name, value] : saved) {
      if (value) {
        ::setenv(name, value->c_str(), 1);
      } else {
        ::unsetenv(name);
      }
    }
  }

  std::vector<std::pair<const char*, std::optional<std::string>>> saved;

  testing_support::TempFolder data;
  testing_support::TempFolder out;
};

TEST_F(JobFolderCleanup, TheProgramsEndTakesTheFoldersOfJobsStillRunning) {
  StartLogic();
  const fs::path job = StartJob(out, L"222");
  ASSERT_TRUE(fs::exists(job));
  LogicMgr::Instance().Exit();
  EXPECT_FALSE(fs::exists(job));
  EXPECT_FALSE(fs::exists(out.path() / "录音转文字" / "tmp"));
  EXPECT_TRUE(fs::exists(out.path() / "录音转文字"));
}

// A store folder the user chose may hold a "Temp" of the user's own: the end takes from it what
// this run made and nothing else.
TEST_F(JobFolderCleanup, TheEndKeepsTheUsersOwnTempFolderInTheStore) {
  data.Write("store/Temp/draft.txt", "the user's draft");
  data.Write("store/Temp/notes/plan.txt", "the user's plan");
  StartLogic();
  std::wstring audio;
  ASSERT_TRUE(MakeStoreTempFile(L".mp3", audio));
  testing_support::WriteBytes(WideToUtf8Path(audio), "a video's audio");
  std::wstring preview;
  ASSERT_TRUE(SpeakPreview("试听一下", preview));
  LogicMgr::Instance().Exit();
  EXPECT_FALSE(fs::exists(WideToUtf8Path(audio)));
  EXPECT_FALSE(fs::exists(WideToUtf8Path(preview)));
  EXPECT_TRUE(fs::exists(data.path() / "store" / "Temp" / "draft.txt"));
  EXPECT_TRUE(fs::exists(data.path() / "store" / "Temp" / "notes" / "plan.txt"));
}

// Two clients of one user share the store: one that ends leaves the other's job its files.
TEST_F(JobFolderCleanup, TheEndLeavesAnotherClientsRunningJobItsFiles) {
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    ::close(ready[0]);
    ::close(done[1]);
    StartLogic();
    std::wstring audio;
    const bool made = MakeStoreTempFile(L".mp3", audio);
    if (made) testing_support::WriteBytes(WideToUtf8Path(audio), "the other client's audio");
    const std::string path = WideToUtf8Path(audio);
    const bool told =
        ::write(ready[1], path.c_str(), path.size()) == static_cast<ssize_t>(path.size());
    ::close(ready[1]);
    char end = 0;
    // Held until the first client has ended, as a job that is still running.
    const bool waited = ::read(done[0], &end, 1) == 0;
    ::_exit(made && told && waited ? 0 : 1);
  }
  ::close(ready[1]);
  ::close(done[0]);
  std::string path;
  char buffer[512];
  for (ssize_t got; (got = ::read(ready[0], buffer, sizeof buffer)) > 0;) path.append(buffer, got);
  ::close(ready[0]);
  ASSERT_FALSE(path.empty());

  StartLogic();
  std::wstring audio;
  ASSERT_TRUE(MakeStoreTempFile(L".mp3", audio));
  LogicMgr::Instance().Exit();
  EXPECT_FALSE(fs::exists(WideToUtf8Path(audio)));
  EXPECT_TRUE(fs::exists(path));
  ::close(done[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(JobFolderCleanup, TheNextStartTakesWhatAKilledRunLeft) {
  const pid_t run = ::fork();
  if (run == 0) {
    // A run killed while its job copies the audio: no exit of its own.
    StartLogic();
    StartJob(out, L"111");
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const fs::path left = out.path() / "录音转文字" / "tmp" / "111";
  ASSERT_TRUE(fs::exists(left));
  out.Write("录音转文字/tmp/notes/keep.txt", "not a job's");

  StartLogic();
  WaitForLeftoverSweep();
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(out.path() / "录音转文字" / "tmp" / "notes" / "keep.txt"));
}

TEST_F(JobFolderCleanup, TheNextStartTakesTheFilesAKilledRunsFFmpegWasWriting) {
  const fs::path output = out.path() / "视频转音频" / "会议(mp4)_12月15日00时45分06秒.mp3";
  const pid_t run = ::fork();
  if (run == 0) {
    // Killed while FFmpeg writes the output's staging file and a video's audio for recognition:
    // no destructor and no exit of its own run.
    StartLogic();
    MakeFolderOf(platform::Utf8ToWideString(output.string()));
    auto* staging = new OutputStaging(platform::Utf8ToWideString(output.string()));
    testing_support::WriteBytes(WideToUtf8Path(staging->Path()), "part of the audio");
    std::wstring audio;
    EXPECT_TRUE(MakeStoreTempFile(L".mp3", audio));
    testing_support::WriteBytes(WideToUtf8Path(audio), "the video's audio");
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto left = [&] {
    std::vector<std::string> names;
    for (const fs::path& folder :
         {output.parent_path(), fs::path(WideToUtf8Path(GetStoreTempDir()))}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  };
  ASSERT_EQ(left().size(), 2u);
  out.Write("视频转音频/.qvpart77.mp3", "nobody noted this one");

  StartLogic();
  WaitForLeftoverSweep();
  EXPECT_EQ(left(), std::vector<std::string>{".qvpart77.mp3"});
}

// The login's QR picture, the export's subtitle file and a preview's speech are the files a run
// keeps in the store's Temp beside its jobs' audio; a killed run's go at the next start as
// those do.
TEST_F(JobFolderCleanup, TheNextStartTakesTheSmallFilesAKilledRunKeptInTemp) {
  const pid_t run = ::fork();
  if (run == 0) {
    StartLogic();
    std::wstring subtitles;
    std::wstring preview;
    const bool written = WriteRunFile(GetStoreTempDir() + kQrPictureName, "a QR picture") &&
                         WriteAssFile("[Script Info]\n", GetStoreTempDir(), subtitles) &&
                         SpeakPreview("短句试听", preview);
    ::_exit(written ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const fs::path temp = data.path() / "store" / "Temp";
  const auto names = [&temp] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(temp)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  };
  ASSERT_EQ(names().size(), 3u);
  data.Write("store/Temp/plan.ass", "the user's own subtitles");

  StartLogic();
  WaitForLeftoverSweep();
  EXPECT_EQ(names(), std::vector<std::string>{"plan.ass"});
}

}  // namespace
