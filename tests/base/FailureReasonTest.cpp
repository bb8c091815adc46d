#include "base/FailureReason.h"

#include <gtest/gtest.h>

#include "base/FileUtil.h"
#include "platform/Unicode.h"
#include "support/SmallMount.h"
#include "support/TempFolder.h"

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

// The folder a file would go into: made when missing, else asked whether it may be written;
// whatever stops it is named in a sentence.
TEST(FailureReasonTest, AFolderThatCannotBeMadeSaysWhy) {
  testing_support::TempFolder out;
  out.Write("视频转语音", "a plain file");
  out.Write("文件", "a plain file");
  std::filesystem::create_symlink(out.path() / "不存在", out.path() / "录音转文字");
  const std::string tooLong(300, 'n');
  const struct {
    const char* name;
    std::string file;
    std::wstring reason;
  } cases[] = {
      {"missing folders", out.Utf8("新/子/a.mp3"), L""},
      {"a file under the sub-folder's name", out.Utf8("视频转语音/a.mp3"),
       L"输出文件夹里有同名文件，无法创建文件夹“视频转语音”"},
      {"a file in place of a folder further up", out.Utf8("文件/视频配音/a.mp4"),
       L"输出文件夹里有同名文件，无法创建文件夹“文件”"},
      {"a link to nowhere under the sub-folder's name", out.Utf8("录音转文字/a.txt"),
       L"输出文件夹里有同名文件，无法创建文件夹“录音转文字”"},
      {"a name longer than the file system takes", out.Utf8(tooLong + "/a.mp3"),
       L"输出路径或其中的文件夹名太长，无法创建文件夹"},
      // The system's words where no sentence of ours fits.
      {"a folder where nothing can be made", "/proc/视频转语音/a.mp3",
       L"无法创建文件夹“/proc/视频转语音”：No such file or directory"},
  };
  for (const auto& c : cases) {
    // Asked first without making anything: the same cause, and nothing made.
    const FolderResult checked = CheckOutputFolder(platform::Utf8ToWideString(c.file));
    const FolderResult made = MakeOutputFolder(platform::Utf8ToWideString(c.file));
    EXPECT_EQ(made.Reason(), c.reason) << c.name;
    EXPECT_EQ(static_cast<bool>(made), c.reason.empty()) << c.name;
    EXPECT_EQ(checked.Cause(), made.Cause()) << c.name;
  }
  EXPECT_FALSE(static_cast<bool>(CheckOutputFolder(out.Wide("新/孙/a.mp3"))));
  EXPECT_FALSE(std::filesystem::exists(out.Utf8("新/孙")));
  EXPECT_TRUE(std::filesystem::is_directory(out.Utf8("新/子")));
  EXPECT_TRUE(std::filesystem::is_regular_file(out.Utf8("视频转语音")));
}

TEST(FailureReasonTest, AFolderOnAReadOnlyDiskSaysSo) {
  testing_support::SmallMount disk(64 * 1024);
  if (!disk.Ready()) GTEST_SKIP() << "no tmpfs of our own: " << disk.Why();
  const std::string root = disk.Folder().str();
  const std::wstring wide = platform::Utf8ToWideString(root);
  EXPECT_TRUE(MakeOutputFolder(wide + L"/新/a.mp3"));
  ASSERT_TRUE(disk.MakeReadOnly());
  for (const wchar_t* file : {L"/新/a.mp3", L"/视频转音频/a.mp3"}) {
    EXPECT_EQ(CheckOutputFolder(wide + file).Cause(), FailureCause::kNoWritePermission) << file;
    const FolderResult made = MakeOutputFolder(wide + file);
    EXPECT_EQ(made.Cause(), FailureCause::kNoWritePermission) << file;
    EXPECT_EQ(made.Reason(), L"没有写入输出文件夹的权限") << file;
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/视频转音频"));
}

}  // namespace
