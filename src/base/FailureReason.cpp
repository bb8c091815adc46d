#include "base/FailureReason.h"

#include "base/FileUtil.h"
#include "platform/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace {

// The codes of the speech services' refusals the client can explain.
struct KnownCode {
  std::string_view code;
  const char* told;
};
constexpr KnownCode kKnownCodes[] = {
    {"UNSUPPORTED_LANGUAGE", "不支持这种语言"},
    {"AUDIO_TOO_LONG", "音频太长"},
    {"INVALID_AUDIO", "无法读取这段音频"},
    {"INVALID_TEXT", "文本内容格式错误"},
    {"TOO_MANY_REQUESTS", "服务正忙，请稍后再试"},
    {"TIMEOUT", "服务未能按时处理完"},
    {"UNAVAILABLE", "服务暂时不可用"},
};

bool IsCodeCharacter(char ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// "：" in UTF-8.
constexpr std::string_view kWideColon = "\xEF\xBC\x9A";

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::wstring FailureReasonText(FailureCause cause) {
  switch (cause) {
    case FailureCause::kServiceUnreachable:
      return L"无法连接服务";
    case FailureCause::kNoAnswer:
      return L"等待服务应答超时";
    case FailureCause::kConnectionLost:
      return L"与服务的连接中断";
    case FailureCause::kServiceError:
      return L"服务出错";
    case FailureCause::kBadAnswer:
      return L"服务的应答有误";
    case FailureCause::kDiskFull:
      return L"磁盘空间不足";
    case FailureCause::kNoWritePermission:
      return L"没有写入输出文件夹的权限";
    case FailureCause::kNoSoundTrack:
      return L"视频中没有音轨";
    case FailureCause::kNotAudio:
      return L"无法读取文件中的音频";
    case FailureCause::kNone:
      break;
  }
  return {};
}

FailureCause FailureCauseOfErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCause::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureCause::kNoWritePermission;
    default:
      return FailureCause::kNone;
  }
}

std::wstring FolderResult::Reason() const {
  switch (error) {
    case 0:
      return {};
    case EEXIST:
    case ENOTDIR: {
      const std::size_t slash = blocked.find_last_of(L'/');
      const std::wstring name = slash == std::wstring::npos ? blocked : blocked.substr(slash + 1);
      return L"输出文件夹里有同名文件，无法创建文件夹“" + name + L"”";
    }
    case ENAMETOOLONG:
      return L"输出路径或其中的文件夹名太长，无法创建文件夹";
    default:
      break;
  }
  if (const FailureCause cause = Cause(); cause != FailureCause::kNone) {
    return FailureReasonText(cause);
  }
  // An errno no sentence was written for: the system's own words, after the folder it stopped.
  return L"无法创建文件夹“" + blocked + L"”：" +
         platform::Utf8ToWideString(std::error_code(error, std::generic_category()).message());
}

StepResult WriteFileSayingWhy(const std::wstring& path, const std::string& bytes) {
  errno = 0;
  if (WriteStringToFile(path, bytes)) return StepResult::Success();
  // The errno left is that of the call that failed: what the writer does after it (removing
  // its temporary file, closing) succeeds, or fails for the same reason.
  return StepResult::Failure(FailureCauseOfErrno(errno));
}

std::wstring WithFailureReason(const std::wstring& fixed, const std::wstring& reason) {
  if (reason.empty() || reason == fixed) return fixed;
  if (!fixed.empty() && fixed.back() == L'！') return fixed + reason;
  if (!fixed.empty() && fixed.back() == L'!') return fixed + L" " + reason;
  return fixed + L"：" + reason;
}

std::string ServiceMessageReason(const std::string& message) {
  const std::string_view text = Trimmed(message);
  std::size_t end = 0;
  while (end < text.size() && IsCodeCharacter(text[end])) ++end;
  // A code is a word of capitals (digits and '_' inside), alone or before a colon; "OK" or an
  // "ID" at the start of a sentence is none.
  if (end < 3 || !(text[0] >= 'A' && text[0] <= 'Z')) return message;
  const std::string_view code = text.substr(0, end);
  std::string_view rest = text.substr(end);
  if (!rest.empty()) {
    if (rest.front() == ':') {
      rest.remove_prefix(1);
    } else if (rest.substr(0, kWideColon.size()) == kWideColon) {
      rest.remove_prefix(kWideColon.size());
    } else {
      return message;
    }
  }
  const std::string words(Trimmed(rest));
  const std::string tag = "（" + std::string(code) + "）";
  for (const KnownCode& known : kKnownCodes) {
    if (known.code != code) continue;
    return words.empty() ? known.told + tag : known.told + std::string("：") + words + tag;
  }
  return words.empty() ? message : words + tag;
}
