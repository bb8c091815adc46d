#include "base/FailureReason.h"

#include <cerrno>

namespace {

thread_local FailureCause t_cause = FailureCause::kNone;

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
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
      return FailureCause::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return FailureCause::kNoWritePermission;
    default:
      return FailureCause::kNone;
  }
}

FailureCause FailureCauseOfFFmpegOutput(std::string_view output) {
  // FFmpeg prints strerror's words for a failed write, whichever file it was.
  if (Contains(output, "No space left on device") || Contains(output, "Disk quota exceeded")) {
    return FailureCause::kDiskFull;
  }
  if (Contains(output, "Read-only file system") || Contains(output, "Permission denied")) {
    return FailureCause::kNoWritePermission;
  }
  // "-vn" of a file without sound leaves the output nothing to hold.
  if (Contains(output, "does not contain any stream") ||
      Contains(output, "Output file is empty, nothing was encoded")) {
    return FailureCause::kNoSoundTrack;
  }
  if (Contains(output, "Invalid data found when processing input") ||
      Contains(output, "could not find codec parameters") ||
      Contains(output, "Failed to find two consecutive MPEG audio frames")) {
    return FailureCause::kNotAudio;
  }
  return FailureCause::kNone;
}

void NoteFailureCause(FailureCause cause) { t_cause = cause; }

FailureCause NotedFailureCause() { return t_cause; }

void ClearFailureCause() { t_cause = FailureCause::kNone; }

std::wstring WithFailureReason(const std::wstring& fixed, const std::wstring& reason) {
  if (reason.empty() || reason == fixed) return fixed;
  if (!fixed.empty() && fixed.back() == L'！') return fixed + reason;
  if (!fixed.empty() && fixed.back() == L'!') return fixed + L" " + reason;
  return fixed + L"：" + reason;
}
