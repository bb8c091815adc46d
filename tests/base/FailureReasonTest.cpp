#include "base/FailureReason.h"

#include <gtest/gtest.h>

#include "platform/Unicode.h"
#include "support/SmallMount.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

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

// What the user reads in the row for a service's refusal: the code explained first, the
// service's words next, the code last for support.
TEST(FailureReasonTest, AServicesCodeIsToldInChineseFirst) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"UNSUPPORTED_LANGUAGE: 本地服务只能识别英语语音和它自己合成的语音",
       "不支持这种语言：本地服务只能识别英语语音和它自己合成的语音（UNSUPPORTED_LANGUAGE）"},
      {"AUDIO_TOO_LONG: 本地服务每次最多识别120秒的英语语音",
       "音频太长：本地服务每次最多识别120秒的英语语音（AUDIO_TOO_LONG）"},
      {"UNSUPPORTED_LANGUAGE", "不支持这种语言（UNSUPPORTED_LANGUAGE）"},
      {"TIMEOUT：处理超时", "服务未能按时处理完：处理超时（TIMEOUT）"},
      // A code the client does not know: its words come first.
      {"QUOTA_EXCEEDED: 今日额度已用完", "今日额度已用完（QUOTA_EXCEEDED）"},
      {"QUOTA_EXCEEDED", "QUOTA_EXCEEDED"},
      // Sentences stay as the service wrote them.
      {"文本过长，请分段合成", "文本过长，请分段合成"},
      {"OK, but the image format is wrong", "OK, but the image format is wrong"},
      {"Open api qps request limit reached", "Open api qps request limit reached"},
      {"MP3 文件无法解码", "MP3 文件无法解码"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ServiceMessageReason(c.message), c.shown) << c.message;
}

// The folder a file would go into: made when missing, else asked whether it may be written.
TEST(FailureReasonTest, AFolderThatCannotBeMadeOrWrittenSaysWhy) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  const std::string root = disk.Folder().str();
  const std::wstring wide = platform::Utf8ToWideString(root);
  EXPECT_EQ(FolderWriteCause(wide + L"/新/子/a.mp3"), FailureCause::kNone);
  EXPECT_TRUE(std::filesystem::is_directory(root + "/新/子"));
  // A file standing where a folder must go names nothing the user could mend by freeing room
  // or asking for rights.
  std::ofstream(root + "/file") << "x";
  EXPECT_EQ(FolderWriteCause(wide + L"/file/a.mp3"), FailureCause::kNone);
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_EQ(FolderWriteCause(wide + L"/新/a.mp3"), FailureCause::kNoWritePermission);
  EXPECT_EQ(FolderWriteCause(wide + L"/视频转音频/a.mp3"), FailureCause::kNoWritePermission);
  EXPECT_FALSE(std::filesystem::exists(root + "/视频转音频"));
}

}  // namespace
