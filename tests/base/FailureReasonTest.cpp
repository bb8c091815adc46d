#include "base/FailureReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace {

// FFmpeg's own last lines for the failures a user can mend, as Debian's FFmpeg prints them.
TEST(FailureReasonTest, FFmpegsWordsNameTheCause) {
  const struct {
    const char* output;
    FailureCause cause;
  } cases[] = {
      {"[mp3 @ 0x55] Error writing trailer of /m/a.mp3: No space left on device\n",
       FailureCause::kDiskFull},
      {"av_interleaved_write_frame(): Disk quota exceeded\n", FailureCause::kDiskFull},
      {"[out#0/mp3 @ 0x5] Error opening output /m/a.mp3: Read-only file system\n",
       FailureCause::kNoWritePermission},
      {"/home/u/out/a.mp3: Permission denied\n", FailureCause::kNoWritePermission},
      {"Output file #0 does not contain any stream\n", FailureCause::kNoSoundTrack},
      {"[out#0/mp3 @ 0x5] Output file does not contain any stream\n", FailureCause::kNoSoundTrack},
      {"/tmp/噪声.wav: Invalid data found when processing input\n", FailureCause::kNotAudio},
      {"Conversion failed!\n", FailureCause::kNone},
      {"", FailureCause::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureCauseOfFFmpegOutput(c.output), c.cause) << c.output;
  }
}

TEST(FailureReasonTest, WriteErrorsAndTheirTexts) {
  EXPECT_EQ(FailureReasonText(FailureCauseOfErrno(ENOSPC)), L"磁盘空间不足");
  for (int error : {EACCES, EPERM, EROFS}) {
    EXPECT_EQ(FailureReasonText(FailureCauseOfErrno(error)), L"没有写入输出文件夹的权限") << error;
  }
  EXPECT_EQ(FailureCauseOfErrno(EIO), FailureCause::kNone);
  EXPECT_EQ(FailureReasonText(FailureCause::kNone), L"");
}

TEST(FailureReasonTest, TheFixedTextStaysAndTheReasonFollowsIt) {
  const struct {
    const wchar_t* fixed;
    const wchar_t* reason;
    const wchar_t* shown;
  } cases[] = {
      {L"原声字幕识别失败", L"无法连接服务", L"原声字幕识别失败：无法连接服务"},
      {L"文字生成语音失败！", L"等待服务应答超时", L"文字生成语音失败！等待服务应答超时"},
      {L"翻译失败!", L"服务出错", L"翻译失败! 服务出错"},
      {L"翻译失败!", L"", L"翻译失败!"},
      // A job whose own text is the fixed one adds nothing to it.
      {L"翻译失败!", L"翻译失败!", L"翻译失败!"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithFailureReason(c.fixed, c.reason), c.shown);
}

TEST(FailureReasonTest, ANoteBelongsToItsThread) {
  ClearFailureCause();
  NoteFailureCause(FailureCause::kDiskFull);
  FailureCause seen = FailureCause::kDiskFull;
  std::thread([&seen] { seen = NotedFailureCause(); }).join();
  EXPECT_EQ(seen, FailureCause::kNone);
  EXPECT_EQ(NotedFailureCause(), FailureCause::kDiskFull);
  ClearFailureCause();
  EXPECT_EQ(NotedFailureCause(), FailureCause::kNone);
}

}  // namespace
